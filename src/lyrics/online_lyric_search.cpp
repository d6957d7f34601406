#include "lyrics/online_lyric_search.h"

#include "database/database_service.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace lyric_service {

using music_api::Answer;

namespace {

using Calls = std::shared_ptr<const OnlineCalls>;

// A reply that does not hold what the search reads.
class ShapeError : public failure::Error {
 public:
  explicit ShapeError(const QString& why) : failure::Error(failure::Cause::badAnswer, why) {}
};

// What a failure says: a client's failed answer by its message (the answer
// itself may carry the reply's body, which stays out of logs and screens).
QString reasonOf(const std::exception& e) {
  if (const auto* answer = dynamic_cast<const music_api::AnswerError*>(&e)) return answer->answer().msg;
  Log::e(QStringLiteral("online lyric search failed: %1").arg(QString::fromUtf8(e.what())));
  return failure::reason(e);
}

// --- Reading the services' JSON (nested QVariantMap / QVariantList) ---

QVariant at(const QVariant& value, std::initializer_list<const char*> path) {
  QVariant here = value;
  for (const char* key : path) {
    if (here.typeId() != QMetaType::QVariantMap) return {};
    here = here.toMap().value(QString::fromLatin1(key));
  }
  return here;
}

bool absent(const QVariant& v) { return !v.isValid() || v.isNull(); }

std::optional<qint64> integerOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toLongLong();
    case QMetaType::Double: {
      // Qt reads a large JSON integer as a double.
      const double d = v.toDouble();
      if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return qint64(d);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// A field that may be absent, but not of another type.
std::optional<QString> optionalText(const QVariant& v, const char* name) {
  if (absent(v)) return std::nullopt;
  if (v.typeId() != QMetaType::QString) throw ShapeError(QCoreApplication::translate("Lyrics", "“%1”不是文本").arg(name));
  return v.toString();
}

std::optional<qint64> optionalInteger(const QVariant& v, const char* name) {
  if (absent(v)) return std::nullopt;
  if (auto n = integerOf(v)) return n;
  throw ShapeError(QCoreApplication::translate("Lyrics", "“%1”不是整数").arg(name));
}

QString requiredText(const QVariant& v, const char* name) {
  if (auto text = optionalText(v, name)) return *text;
  throw ShapeError(QCoreApplication::translate("Lyrics", "缺少“%1”").arg(name));
}

qint64 requiredInteger(const QVariant& v, const char* name) {
  if (auto n = optionalInteger(v, name)) return *n;
  throw ShapeError(QCoreApplication::translate("Lyrics", "缺少“%1”").arg(name));
}

// The `key` texts of a list's entries joined with "/"; the list must be there.
QString joined(const QVariant& list, const char* key, const char* name) {
  if (list.typeId() != QMetaType::QVariantList) throw ShapeError(QCoreApplication::translate("Lyrics", "缺少列表“%1”").arg(name));
  QStringList parts;
  for (const QVariant& entry : list.toList()) parts << requiredText(at(entry, {key}), key);
  return parts.join(QLatin1Char('/'));
}

// A date text as the services write them ("2004-08-03", maybe with a
// time), in local time; none when it does not read as one.
std::optional<QDateTime> dateOf(const QString& text) {
  QString iso = text.trimmed();
  if (iso.size() > 10 && iso[10] == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
  QDateTime date = QDateTime::fromString(iso, Qt::ISODate);
  if (!date.isValid()) date = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
  if (!date.isValid()) return std::nullopt;
  return date;
}

QDateTime requiredDate(const QVariant& v, const char* name) {
  if (auto date = dateOf(requiredText(v, name))) return *date;
  throw ShapeError(QCoreApplication::translate("Lyrics", "“%1”不是日期").arg(name));
}

// The song list of a search answer; its absence fails the search.
QVariantList songsOf(const Answer& answer, std::initializer_list<const char*> path) {
  const QVariant songs = at(answer.data, path);
  if (songs.typeId() != QMetaType::QVariantList) throw ShapeError(QCoreApplication::translate("Lyrics", "回复里没有歌曲列表"));
  return songs.toList();
}

bool hasText(const QVariant& v) { return v.typeId() == QMetaType::QString && !v.toString().trimmed().isEmpty(); }

// What a scrape result's track is before its metadata goes in.
Audio scrapeAudio() {
  Audio audio;
  audio.id = -1;
  audio.favorite = false;
  audio.sourceType = 0;
  audio.hash = 0;
  audio.category = 0;
  return audio;
}

// --- One song's lyric ---

QCoro::Task<lumo::Qrc> fetchQrc(Calls calls, qint64 songId, QString songMid) {
  try {
    auto call = calls->qq->songLyric3(songId, songMid);
    const Answer answer = co_await std::move(call);
    const QVariant lyric = at(answer.data, {"lyric"});
    const QVariant trans = at(answer.data, {"trans"});
    if (!hasText(lyric)) co_return lumo::Qrc::empty();
    co_return lumo::Qrc::fromQrcText(lyric.toString(), trans.typeId() == QMetaType::QString
                                                           ? std::optional<QString>(trans.toString())
                                                           : std::nullopt);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("QQ 歌词 %1 取不到：%2").arg(songId).arg(reasonOf(e)));
  }
  co_return lumo::Qrc::empty();
}

QCoro::Task<lumo::Krc> fetchKrc(Calls calls, QString hash) {
  try {
    auto call = calls->kugou->krc(hash);
    const Answer answer = co_await std::move(call);
    const QVariant lyric = at(answer.data, {"lyric"});
    if (hasText(lyric)) co_return lumo::Krc::fromKrcText(lyric.toString());
    co_return lumo::Krc::empty();
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("酷狗歌词 %1 取不到：%2").arg(hash, reasonOf(e)));
  }
  co_return lumo::Krc::empty();
}

// The lyric text with its translation joined; "" when the song has none,
// nullopt when the request failed (logged).
QCoro::Task<std::optional<QString>> fetchNrcText(Calls calls, qint64 songId) {
  try {
    auto call = calls->netease->lyric(QString::number(songId));
    const Answer answer = co_await std::move(call);
    // A Netease call never throws for a refused request: it answers with
    // another code and no lyric.
    if (answer.code != 200) {
      Log::e(QStringLiteral("网易云歌词 %1 取不到：代码 %2").arg(songId).arg(answer.code));
      co_return std::nullopt;
    }
    const QVariant lyric = at(answer.data, {"lrc", "lyric"});
    const QVariant trans = at(answer.data, {"tlyric", "lyric"});
    if (!hasText(lyric)) co_return QString();
    // Joined with a line break where the lyric has none at its end, or its
    // last line would swallow the translation's first.
    co_return trans.typeId() == QMetaType::QString ? lumo::joinLyricTexts(lyric.toString(), trans.toString())
                                                   : lyric.toString();
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("网易云歌词 %1 取不到：%2").arg(songId).arg(reasonOf(e)));
  }
  co_return std::nullopt;
}

QCoro::Task<lumo::Lrc> fetchNrc(Calls calls, qint64 songId) {
  auto fetch = fetchNrcText(std::move(calls), songId);
  const std::optional<QString> text = co_await std::move(fetch);
  if (!text || text->isEmpty()) co_return lumo::Lrc::empty();
  co_return lumo::Lrc::fromLrcText(*text, lumo::lyricSeparator());
}

// --- The lyric searches of each source ---

QCoro::Task<QList<lumo::Lyric>> qrcsOf(Calls calls, QString query) {
  auto call = calls->qq->search(query);
  const Answer answer = co_await std::move(call);
  QList<lumo::Lyric> lyrics;
  for (const QVariant& song : songsOf(answer, {"req", "data", "body", "item_song"})) {
    const auto id = integerOf(at(song, {"id"}));
    const QVariant mid = at(song, {"mid"});
    if (!id || mid.typeId() != QMetaType::QString) throw ShapeError(QCoreApplication::translate("Lyrics", "QQ 歌曲缺少 id 或 mid"));
    auto fetch = fetchQrc(calls, *id, mid.toString());
    lyrics.append(co_await std::move(fetch));
  }
  co_return lyrics;
}

QCoro::Task<QList<lumo::Lyric>> krcsOf(Calls calls, QString query) {
  auto call = calls->kugou->searchSong(query);
  const Answer answer = co_await std::move(call);
  QList<lumo::Lyric> lyrics;
  for (const QVariant& song : songsOf(answer, {"data", "info"})) {
    const QVariant hash = at(song, {"hash"});
    if (hash.typeId() != QMetaType::QString) {
      Log::e(QStringLiteral("酷狗歌曲没有 hash，略过"));
      continue;
    }
    auto fetch = fetchKrc(calls, hash.toString());
    lyrics.append(co_await std::move(fetch));
  }
  co_return lyrics;
}

QCoro::Task<QList<lumo::Lyric>> nrcsOf(Calls calls, QString query) {
  auto call = calls->netease->search(query);
  const Answer answer = co_await std::move(call);
  QList<lumo::Lyric> lyrics;
  for (const QVariant& song : songsOf(answer, {"result", "songs"})) {
    const auto id = integerOf(at(song, {"id"}));
    if (!id) {
      Log::d(QStringLiteral("网易云歌曲没有 id，略过"));
      continue;
    }
    auto fetch = fetchNrc(calls, *id);
    lyrics.append(co_await std::move(fetch));
  }
  co_return lyrics;
}

// --- The scrape searches of each source ---

QCoro::Task<QList<ScrapeItem>> qsOf(Calls calls, QString query) {
  auto call = calls->qq->search(query);
  const Answer answer = co_await std::move(call);
  QList<ScrapeItem> items;
  for (const QVariant& song : songsOf(answer, {"req", "data", "body", "item_song"})) {
    try {
      auto detailCall = calls->qq->songInfo(optionalInteger(at(song, {"id"}), "id").value_or(0));
      const Answer detailAnswer = co_await std::move(detailCall);
      const QVariant detail = at(detailAnswer.data, {"songInfo", "data"});
      auto fetch = fetchQrc(calls, requiredInteger(at(song, {"id"}), "id"), requiredText(at(song, {"mid"}), "mid"));
      const lumo::Lyric lyric = co_await std::move(fetch);

      const QVariant track = at(detail, {"track_info"});
      const QVariant info = at(detail, {"info"});
      Audio audio = scrapeAudio();
      audio.title = optionalText(at(track, {"name"}), "name");
      audio.artist = joined(at(track, {"singer"}), "name", "singer");
      audio.album = optionalText(at(track, {"album", "name"}), "album.name");
      audio.year = requiredDate(at(track, {"time_public"}), "time_public");
      audio.language = joined(at(info, {"lan", "content"}), "value", "lan");
      audio.genre = joined(at(info, {"genre", "content"}), "value", "genre");
      if (auto albumId = optionalInteger(at(track, {"album", "id"}), "album.id"))
        audio.cover = qqAlbumCover(calls->qqCoverHost, *albumId);
      audio.duration = optionalInteger(at(track, {"interval"}), "interval");
      audio.trackNumber = optionalInteger(at(track, {"index_album"}), "index_album");
      items.append({audio, lyric});
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("QQ 歌曲信息读不出，略过：%1").arg(reasonOf(e)));
    }
  }
  co_return items;
}

QCoro::Task<QList<ScrapeItem>> ksOf(Calls calls, QString query) {
  auto call = calls->kugou->searchSong(query);
  const Answer answer = co_await std::move(call);
  QList<ScrapeItem> items;
  for (const QVariant& song : songsOf(answer, {"data", "info"})) {
    try {
      auto albumCall = calls->kugou->albumInfo(optionalText(at(song, {"album_id"}), "album_id").value_or(QString()));
      const Answer albumAnswer = co_await std::move(albumCall);
      const QVariant album = at(albumAnswer.data, {"data"});
      auto fetch = fetchKrc(calls, requiredText(at(song, {"hash"}), "hash"));
      const lumo::Lyric lyric = co_await std::move(fetch);

      Audio audio = scrapeAudio();
      audio.title = optionalText(at(song, {"songname"}), "songname");
      audio.artist = optionalText(at(song, {"singername"}), "singername");
      audio.album = optionalText(at(song, {"album_name"}), "album_name");
      audio.year = requiredDate(at(album, {"publish_date"}), "publish_date");
      audio.language = optionalText(at(song, {"trans_param", "language"}), "language");
      audio.cover = optionalText(at(album, {"img400"}), "img400");
      audio.duration = optionalInteger(at(song, {"duration"}), "duration");
      items.append({audio, lyric});
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("酷狗歌曲信息读不出，略过：%1").arg(reasonOf(e)));
    }
  }
  co_return items;
}

QCoro::Task<QList<ScrapeItem>> nsOf(Calls calls, QString query) {
  auto call = calls->netease->search(query);
  const Answer answer = co_await std::move(call);
  QList<ScrapeItem> items;
  for (const QVariant& song : songsOf(answer, {"result", "songs"})) {
    try {
      auto fetch = fetchNrc(calls, requiredInteger(at(song, {"id"}), "id"));
      const lumo::Lyric lyric = co_await std::move(fetch);

      Audio audio = scrapeAudio();
      audio.title = optionalText(at(song, {"name"}), "name");
      audio.artist = joined(at(song, {"artists"}), "name", "artists");
      audio.album = optionalText(at(song, {"album", "name"}), "album.name");
      audio.year = QDateTime::fromMSecsSinceEpoch(requiredInteger(at(song, {"album", "publishTime"}), "publishTime"));
      if (auto ms = optionalInteger(at(song, {"duration"}), "duration")) audio.duration = *ms / 1000;
      items.append({audio, lyric});
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("网易云歌曲信息读不出，略过：%1").arg(reasonOf(e)));
    }
  }
  co_return items;
}

// --- Running the sources side by side ---

// The first failure in time among the sources of one search.
struct FirstFailure {
  std::optional<QString> text;
};

template <typename T>
QCoro::Task<QList<T>> guarded(QCoro::Task<QList<T>> search, QString source, std::shared_ptr<FirstFailure> failure) {
  try {
    co_return co_await std::move(search);
  } catch (const std::exception& e) {
    if (!failure->text)
      failure->text = QCoreApplication::translate("Lyrics", "%1搜索失败：%2").arg(source, reasonOf(e));
  }
  co_return QList<T>{};
}

// The sources that take part now: switched on remotely and configured.
struct Sources {
  bool qq, kugou, netease;
};

Sources sourcesOf(const OnlineCalls& calls) {
  return {sQQPermission().get().isEmpty() && calls.qq, sKugouPermission().get().isEmpty() && calls.kugou,
          sNetePermission().get().isEmpty() && calls.netease};
}

template <typename T>
using SourceSearch = QCoro::Task<QList<T>> (*)(Calls, QString);

template <typename T>
QCoro::Task<> runSearch(Calls calls, QString query, Sources sources, SourceSearch<T> qq, SourceSearch<T> kugou,
                        SourceSearch<T> netease, lumo::StreamController<QList<T>> out) {
  const auto failure = std::make_shared<FirstFailure>();
  // Started in this order without waiting between them; each runs on while
  // the others wait for the network.
  std::optional<QCoro::Task<QList<T>>> started[3];
  // The services' names as the settings page names them.
  if (sources.qq)
    started[0].emplace(guarded<T>(qq(calls, query), QCoreApplication::translate("Lyrics", "QQ音乐"), failure));
  if (sources.kugou)
    started[1].emplace(guarded<T>(kugou(calls, query), QCoreApplication::translate("Lyrics", "酷狗"), failure));
  if (sources.netease)
    started[2].emplace(guarded<T>(netease(calls, query), QCoreApplication::translate("Lyrics", "网易云音乐"), failure));
  QList<T> all;
  for (auto& search : started) {
    if (!search) continue;
    all += co_await std::move(*search);
  }
  if (failure->text) out.addError(*failure->text);
  else out.add(all);
  out.close();
}

template <typename T>
lumo::Stream<QList<T>> watch(Calls calls, QString query, bool nothingToSearch, SourceSearch<T> qq,
                             SourceSearch<T> kugou, SourceSearch<T> netease) {
  lumo::StreamController<QList<T>> out;
  const Sources sources = nothingToSearch ? Sources{false, false, false} : sourcesOf(*calls);
  // On the next turn, once the caller listens: a search without sources
  // ends at once.
  QTimer::singleShot(0, [=] { runSearch<T>(calls, query, sources, qq, kugou, netease, out); });
  return out.stream();
}

}  // namespace

QString qqAlbumCover(const QString& host, qint64 albumId) {
  return QStringLiteral("%1/music/photo/album/%2/albumpic_%3_0.jpg").arg(host).arg(albumId % 100).arg(albumId);
}

OnlineLyricSearch::OnlineLyricSearch(OnlineCalls calls) : calls_(std::make_shared<const OnlineCalls>(std::move(calls))) {}

lumo::Stream<QList<lumo::Lyric>> OnlineLyricSearch::watchLyrics(const QString& query) {
  return watch<lumo::Lyric>(calls_, query, false, &qrcsOf, &krcsOf, &nrcsOf);
}

lumo::Stream<QList<ScrapeItem>> OnlineLyricSearch::watchScrapes(const QString& query) {
  return watch<ScrapeItem>(calls_, query, query.isEmpty(), &qsOf, &ksOf, &nsOf);
}

QCoro::Task<QList<lumo::Lyric>> OnlineLyricSearch::searchQrcs(QString query) { return qrcsOf(calls_, std::move(query)); }
QCoro::Task<QList<lumo::Lyric>> OnlineLyricSearch::searchKrcs(QString query) { return krcsOf(calls_, std::move(query)); }
QCoro::Task<QList<lumo::Lyric>> OnlineLyricSearch::searchNrcs(QString query) { return nrcsOf(calls_, std::move(query)); }
QCoro::Task<QList<ScrapeItem>> OnlineLyricSearch::searchQs(QString query) { return qsOf(calls_, std::move(query)); }
QCoro::Task<QList<ScrapeItem>> OnlineLyricSearch::searchKs(QString query) { return ksOf(calls_, std::move(query)); }
QCoro::Task<QList<ScrapeItem>> OnlineLyricSearch::searchNs(QString query) { return nsOf(calls_, std::move(query)); }

QCoro::Task<lumo::Qrc> OnlineLyricSearch::getQrc(qint64 songId, QString songMid) {
  if (!calls_->qq) return []() -> QCoro::Task<lumo::Qrc> { co_return lumo::Qrc::empty(); }();
  return fetchQrc(calls_, songId, std::move(songMid));
}

QCoro::Task<lumo::Krc> OnlineLyricSearch::getKrc(QString hash) {
  if (!calls_->kugou) return []() -> QCoro::Task<lumo::Krc> { co_return lumo::Krc::empty(); }();
  return fetchKrc(calls_, std::move(hash));
}

QCoro::Task<lumo::Lrc> OnlineLyricSearch::getNrc(qint64 songId) {
  if (!calls_->netease) return []() -> QCoro::Task<lumo::Lrc> { co_return lumo::Lrc::empty(); }();
  return fetchNrc(calls_, songId);
}

QCoro::Task<std::optional<QString>> OnlineLyricSearch::nrcText(qint64 songId) {
  if (!calls_->netease) {
    Log::e(QStringLiteral("网易云歌词 %1 取不到：网易云音乐未配置").arg(songId));
    return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
  }
  return fetchNrcText(calls_, songId);
}

// --- Album matching ---

namespace {

// Fits one QQ album onto the tracks not matched yet in this run; returns
// the album's name. Tracks fitted before a failure stay fitted.
QCoro::Task<QString> fitAlbum(Calls calls, QVariant song, const QList<Audio>& audios, QSet<qint64>& matched,
                              QList<Audio>& updated) {
  auto call = calls->qq->albumInfo(requiredText(at(song, {"album", "mid"}), "album.mid"));
  const Answer answer = co_await std::move(call);
  const QVariant detail = at(answer.data, {"albumInfo", "data"});
  const QVariant basic = at(detail, {"basicInfo"});
  const QString albumName = requiredText(at(basic, {"albumName"}), "albumName");
  const QVariant albumSongs = at(answer.data, {"albumSong", "data", "songList"});
  const qint64 albumId = requiredInteger(at(song, {"album", "id"}), "album.id");
  const auto genre = optionalText(at(basic, {"genre"}), "genre");
  const auto language = optionalText(at(basic, {"language"}), "language");
  const auto year = dateOf(requiredText(at(basic, {"publishDate"}), "publishDate"));

  for (const QVariant& albumSong : albumSongs.toList()) {
    const QString songName = requiredText(at(albumSong, {"songInfo", "name"}), "songInfo.name");
    // A blank name is in every title: it would claim every track.
    if (songName.trimmed().isEmpty()) continue;
    for (const Audio& track : audios) {
      const qint64 hash = track.hash.value_or(0);
      if (matched.contains(hash)) continue;
      if (!track.title) throw ShapeError(QCoreApplication::translate("Lyrics", "有一首歌没有标题"));
      if (!track.title->contains(songName)) continue;
      matched.insert(hash);
      updated.append(toAudio(
          track, {.album = albumName,
                  .artist = joined(at(albumSong, {"songInfo", "singer"}), "name", "singer"),
                  .cover = qqAlbumCover(calls->qqCoverHost, albumId),
                  .genre = genre ? genre : track.genre,
                  .language = language ? language : track.language,
                  .title = songName,
                  .year = year ? year : track.year}));
    }
  }
  co_return albumName;
}

}  // namespace

QAlbumMatch::QAlbumMatch(OnlineCalls calls, Update update)
    : calls_(std::make_shared<const OnlineCalls>(std::move(calls))), update_(std::move(update)) {}

QCoro::Task<> QAlbumMatch::searchQAlbum(QString name, QList<Audio> audios) {
  const Calls calls = calls_;
  const Update update = update_;
  if (!calls->qq) {
    Log::e(QStringLiteral("QQ 音乐不可用，专辑“%1”未适配").arg(name));
    co_return;
  }
  auto call = calls->qq->search(name);
  const Answer answer = co_await std::move(call);  // a failing search fails the matching
  const QVariantList songs = songsOf(answer, {"req", "data", "body", "item_song"});

  QSet<QString> collected;
  QSet<qint64> matched;
  QList<Audio> updated;
  for (const QVariant& song : songs) {
    try {
      if (collected.contains(at(song, {"album", "name"}).toString())) continue;
      auto fit = fitAlbum(calls, song, audios, matched, updated);
      collected.insert(co_await std::move(fit));
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("专辑适配略过一张专辑：%1").arg(reasonOf(e)));
    }
  }
  update(updated);
}

}  // namespace lyric_service
