/*
 * Searches QQ, KuGou and Netease for lyrics and for track metadata, and fits QQ albums onto given
 * tracks. watchLyrics() and watchScrapes() go through watch() to runSearch(), which starts one
 * guarded coroutine per source, gathers their lists and sends one answer down a stream. Each
 * source's search asks for the hits first, then fetches lyrics song by song through helpers that
 * turn their own failures into empty lyrics. QAlbumMatch runs apart from this. Coroutines share
 * the calls through a const shared pointer, so they can outlive the object that started them.
 */
#include "lyrics/online_lyric_search.h"

#include "api/kugou/kugou_answers.h"
#include "api/netease/netease_answers.h"
#include "api/qq/qq_answers.h"
#include "database/database_service.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <stdexcept>

namespace lyric_service {

using music_api::Answer;

namespace {

using Calls = std::shared_ptr<const OnlineCalls>;

// What a failure says: a client's failed answer by its message (the answer
// itself may carry the reply's body, which stays out of logs and screens).
QString reasonOf(const std::exception& e) {
  if (const auto* answer = dynamic_cast<const music_api::AnswerError*>(&e)) return answer->answer().msg;
  Log::e(QStringLiteral("online lyric search failed: %1").arg(QString::fromUtf8(e.what())));
  return failure::reason(e);
}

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
  // A failed request is logged here and gives the same empty lyric as a song without one. The
  // loops over search hits rely on this: an exception from one lyric would end the source's whole
  // lyric search.
  try {
    auto call = calls->qq->songLyric3(songId, songMid);
    const Answer answer = co_await std::move(call);
    const QVariant lyric = music_api::at(answer.data, {"lyric"});
    const QVariant trans = music_api::at(answer.data, {"trans"});
    if (!music_api::hasText(lyric)) co_return lumo::Qrc::empty();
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
    const QVariant lyric = music_api::at(answer.data, {"lyric"});
    if (music_api::hasText(lyric)) co_return lumo::Krc::fromKrcText(lyric.toString());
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
    const music_api::NeteaseLyricTexts texts = music_api::neteaseLyricOf(answer);
    if (texts.lyric.isEmpty()) co_return QString();
    // Joined with a line break where the lyric has none at its end, or its
    // last line would swallow the translation's first.
    co_return texts.translation ? lumo::joinLyricTexts(texts.lyric, *texts.translation) : texts.lyric;
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("网易云歌词 %1 取不到：%2").arg(songId).arg(reasonOf(e)));
  }
  co_return std::nullopt;
}

QCoro::Task<lumo::Lrc> fetchNrc(Calls calls, qint64 songId) {
  // Flattens the two outcomes fetchNrcText keeps apart, no lyric and a failed request, into one
  // empty Lrc; nrcText is for callers that need the difference.
  auto fetch = fetchNrcText(std::move(calls), songId);
  const std::optional<QString> text = co_await std::move(fetch);
  if (!text || text->isEmpty()) co_return lumo::Lrc::empty();
  co_return lumo::Lrc::fromLrcText(*text, lumo::lyricSeparator());
}

// --- The lyric searches of each source ---

QCoro::Task<QList<lumo::Lyric>> qrcsOf(Calls calls, QString query) {
  // `calls->qq` must be set, which runSearch ensures through sourcesOf. The hit search has no
  // catch here, so in a combined search its failure reaches guarded and the source as a whole
  // counts as failed.
  auto call = calls->qq->search(query);
  const Answer answer = co_await std::move(call);
  QList<lumo::Lyric> lyrics;
  for (const QVariant& song : music_api::qqSongsOf(answer)) {
    const music_api::QqSongKey key = music_api::qqLyricKeyOf(song);
    auto fetch = fetchQrc(calls, key.id, key.mid);
    // Awaited inside the loop, so lyrics keep the order of the hits and one search has a single
    // lyric request under way at a time. A song whose lyric failed still takes its place, with an
    // empty lyric.
    lyrics.append(co_await std::move(fetch));
  }
  co_return lyrics;
}

QCoro::Task<QList<lumo::Lyric>> krcsOf(Calls calls, QString query) {
  auto call = calls->kugou->searchSong(query);
  const Answer answer = co_await std::move(call);
  QList<lumo::Lyric> lyrics;
  for (const QVariant& song : music_api::kugouSongsOf(answer)) {
    const std::optional<QString> hash = music_api::kugouHashOf(song);
    // Without a hash there is nothing to ask for, so unlike a failed fetch this song leaves no
    // entry in the list.
    if (!hash) {
      Log::e(QStringLiteral("酷狗歌曲没有 hash，略过"));
      continue;
    }
    auto fetch = fetchKrc(calls, *hash);
    lyrics.append(co_await std::move(fetch));
  }
  co_return lyrics;
}

QCoro::Task<QList<lumo::Lyric>> nrcsOf(Calls calls, QString query) {
  auto call = calls->netease->search(query);
  const Answer answer = co_await std::move(call);
  QList<lumo::Lyric> lyrics;
  for (const QVariant& song : music_api::neteaseSongsOf(answer)) {
    const auto id = music_api::neteaseSongIdOf(song);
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
  for (const QVariant& song : music_api::qqSongsOf(answer)) {
    // The catch is per song: a failed detail request or unreadable metadata drops this song and
    // the loop goes on. A failed lyric request does not get here, since fetchQrc has already made
    // it an empty lyric, so that song stays in the results.
    try {
      auto detailCall = calls->qq->songInfo(music_api::qqDetailIdOf(song));
      const Answer detailAnswer = co_await std::move(detailCall);
      const music_api::QqSongKey key = music_api::qqRequiredKeyOf(song);
      auto fetch = fetchQrc(calls, key.id, key.mid);
      const lumo::Lyric lyric = co_await std::move(fetch);

      const music_api::QqSongDetail detail = music_api::qqSongDetailOf(detailAnswer);
      Audio audio = scrapeAudio();
      audio.title = detail.title;
      audio.artist = detail.artist;
      audio.album = detail.album;
      audio.year = detail.year;
      audio.language = detail.language;
      audio.genre = detail.genre;
      if (detail.albumId) audio.cover = qqAlbumCover(calls->qqCoverHost, *detail.albumId);
      audio.duration = detail.duration;
      audio.trackNumber = detail.trackNumber;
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
  for (const QVariant& song : music_api::kugouSongsOf(answer)) {
    try {
      // The album is asked for first, so a song whose album request throws is dropped before a
      // lyric is fetched for it. The album reply and the search hit together make up the metadata
      // below.
      auto albumCall = calls->kugou->albumInfo(music_api::kugouAlbumIdOf(song));
      const Answer albumAnswer = co_await std::move(albumCall);
      auto fetch = fetchKrc(calls, music_api::kugouRequiredHashOf(song));
      const lumo::Lyric lyric = co_await std::move(fetch);

      const music_api::KugouSongInfo info = music_api::kugouSongInfoOf(song, music_api::at(albumAnswer.data, {"data"}));
      Audio audio = scrapeAudio();
      audio.title = info.title;
      audio.artist = info.artist;
      audio.album = info.album;
      audio.year = info.year;
      audio.language = info.language;
      audio.cover = info.cover;
      audio.duration = info.duration;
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
  for (const QVariant& song : music_api::neteaseSongsOf(answer)) {
    try {
      auto fetch = fetchNrc(calls, music_api::requiredInteger(music_api::at(song, {"id"}), "id"));
      const lumo::Lyric lyric = co_await std::move(fetch);

      // The search hit itself carries the metadata, so this source needs one request per song
      // where the other two need two.
      const music_api::NeteaseSongInfo info = music_api::neteaseSongInfoOf(song);
      Audio audio = scrapeAudio();
      audio.title = info.title;
      audio.artist = info.artist;
      audio.album = info.album;
      audio.year = info.year;
      if (info.durationSeconds) audio.duration = info.durationSeconds;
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

// Wraps one source's search so that its failure is noted and becomes an empty list, which lets
// runSearch go on to collect the other sources. The arguments are taken by value because the
// coroutine's frame has to keep them while it is suspended.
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
  // An empty permission text means the source is switched on; any text switches it off. A source
  // that is on still needs its calls, or its search would read an unset member.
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
  // A QCoro task starts running when it is called, up to its first real wait, so this search gets
  // under way while QQ's request may still be open.
  if (sources.kugou)
    started[1].emplace(guarded<T>(kugou(calls, query), QCoreApplication::translate("Lyrics", "酷狗"), failure));
  if (sources.netease)
    started[2].emplace(guarded<T>(netease(calls, query), QCoreApplication::translate("Lyrics", "网易云音乐"), failure));
  QList<T> all;
  // Collected in the fixed order QQ, KuGou, Netease, whichever answers first: if Netease is done
  // after 1 s and QQ after 3 s, QQ's results still lead the list. Sources that take no part hold
  // no task and are skipped.
  for (auto& search : started) {
    if (!search) continue;
    all += co_await std::move(*search);
  }
  // The listener gets one event, an error or a list, before the stream closes. One failed source
  // is enough for the error, and what the others found is then not sent; with no source at all the
  // answer is an empty list.
  if (failure->text) out.addError(*failure->text);
  else out.add(all);
  out.close();
}

template <typename T>
lumo::Stream<QList<T>> watch(Calls calls, QString query, bool nothingToSearch, SourceSearch<T> qq,
                             SourceSearch<T> kugou, SourceSearch<T> netease) {
  // Copies of the controller go into the timer's closure and on into runSearch's frame, so the
  // search can feed the stream after this function has returned.
  lumo::StreamController<QList<T>> out;
  const Sources sources = nothingToSearch ? Sources{false, false, false} : sourcesOf(*calls);
  // On the next turn, once the caller listens: a search without sources
  // ends at once.
  QTimer::singleShot(0, [=] { runSearch<T>(calls, query, sources, qq, kugou, netease, out); });
  return out.stream();
}

}  // namespace

// The directory is the album id modulo 100, without padding: id 12345 gives
// 45/albumpic_12345_0.jpg and id 1205 gives 5/albumpic_1205_0.jpg.
QString qqAlbumCover(const QString& host, qint64 albumId) {
  return QStringLiteral("%1/music/photo/album/%2/albumpic_%3_0.jpg").arg(host).arg(albumId % 100).arg(albumId);
}

OnlineLyricSearch::OnlineLyricSearch(OnlineCalls calls) : calls_(std::make_shared<const OnlineCalls>(std::move(calls))) {}

// An empty query is sent to the sources too, unlike in watchScrapes, which then answers with an
// empty list and asks nobody.
lumo::Stream<QList<lumo::Lyric>> OnlineLyricSearch::watchLyrics(const QString& query) {
  return watch<lumo::Lyric>(calls_, query, false, &qrcsOf, &krcsOf, &nrcsOf);
}

lumo::Stream<QList<ScrapeItem>> OnlineLyricSearch::watchScrapes(const QString& query) {
  return watch<ScrapeItem>(calls_, query, query.isEmpty(), &qsOf, &ksOf, &nsOf);
}

// The single-source searches go round guarded and the permission check: a failed hit search is
// thrown to the awaiting caller, and the source has to be configured.
QCoro::Task<QList<lumo::Lyric>> OnlineLyricSearch::searchQrcs(QString query) { return qrcsOf(calls_, std::move(query)); }
QCoro::Task<QList<lumo::Lyric>> OnlineLyricSearch::searchKrcs(QString query) { return krcsOf(calls_, std::move(query)); }
QCoro::Task<QList<lumo::Lyric>> OnlineLyricSearch::searchNrcs(QString query) { return nrcsOf(calls_, std::move(query)); }
QCoro::Task<QList<ScrapeItem>> OnlineLyricSearch::searchQs(QString query) { return qsOf(calls_, std::move(query)); }
QCoro::Task<QList<ScrapeItem>> OnlineLyricSearch::searchKs(QString query) { return ksOf(calls_, std::move(query)); }
QCoro::Task<QList<ScrapeItem>> OnlineLyricSearch::searchNs(QString query) { return nsOf(calls_, std::move(query)); }

QCoro::Task<lumo::Qrc> OnlineLyricSearch::getQrc(qint64 songId, QString songMid) {
  // An unset source yields a task that finishes at once with an empty lyric, so callers can await
  // the result without asking first. The lambda has no captures, so its coroutine does not depend
  // on the temporary lambda object.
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
  // `audios`, `matched` and `updated` refer to variables in searchQAlbum's frame, which stay valid
  // because it awaits this task before it moves on.
  auto call = calls->qq->albumInfo(music_api::qqAlbumMidOf(song));
  const Answer answer = co_await std::move(call);
  const music_api::QqAlbum album = music_api::qqAlbumOf(answer, song);

  for (const QVariant& albumSong : album.songs) {
    const QString songName = music_api::qqAlbumSongNameOf(albumSong);
    // A blank name is in every title: it would claim every track.
    if (songName.trimmed().isEmpty()) continue;
    // One album song may claim several tracks, since a title only has to contain its name: “Blue”
    // fits both “Blue” and “Blue (Live)”. A claimed track is passed over from then on, by later
    // songs and later albums alike.
    for (const Audio& track : audios) {
      const qint64 hash = track.hash.value_or(0);
      if (matched.contains(hash)) continue;
      if (!track.title) throw music_api::ShapeError(QCoreApplication::translate("Lyrics", "有一首歌没有标题"));
      if (!track.title->contains(songName)) continue;
      matched.insert(hash);
      // Title, artist, cover and album name come from QQ outright; genre, language and year fall
      // back to the track's own value where the album has none, so a match does not erase them.
      updated.append(toAudio(
          track, {.album = album.name,
                  .artist = music_api::qqAlbumSongArtistOf(albumSong),
                  .cover = qqAlbumCover(calls->qqCoverHost, album.id),
                  .genre = album.genre ? album.genre : std::optional<QString>(track.genre),
                  .language = album.language ? album.language : std::optional<QString>(track.language),
                  .title = songName,
                  .year = album.year ? album.year : track.year}));
    }
  }
  co_return album.name;
}

}  // namespace

QAlbumMatch::QAlbumMatch(OnlineCalls calls, Update update)
    : calls_(std::make_shared<const OnlineCalls>(std::move(calls))), update_(std::move(update)) {}

QCoro::Task<> QAlbumMatch::searchQAlbum(QString name, QList<Audio> audios) {
  // Copied into the frame before the first wait, so the matching can finish and report even if
  // this object is gone by then.
  const Calls calls = calls_;
  const Update update = update_;
  if (!calls->qq) {
    Log::e(QStringLiteral("QQ 音乐不可用，专辑“%1”未适配").arg(name));
    co_return;
  }
  auto call = calls->qq->search(name);
  const Answer answer = co_await std::move(call);  // a failing search fails the matching
  const QVariantList songs = music_api::qqSongsOf(answer);

  QSet<QString> collected;
  QSet<qint64> matched;
  QList<Audio> updated;
  for (const QVariant& song : songs) {
    try {
      // Several hits may belong to one album, so its name is checked before the album is requested
      // again. A name is collected only after fitAlbum succeeds, so after a failure the next hit
      // of that album gets another try.
      if (collected.contains(music_api::qqSongAlbumNameOf(song))) continue;
      auto fit = fitAlbum(calls, song, audios, matched, updated);
      collected.insert(co_await std::move(fit));
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("专辑适配略过一张专辑：%1").arg(reasonOf(e)));
    }
  }
  // Reached once per run, with the tracks of all fitted albums together, and also with an empty
  // list when nothing matched. A failed first search or unset QQ calls end the run earlier,
  // without this call.
  update(updated);
}

}  // namespace lyric_service
