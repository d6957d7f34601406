/*
 * Turns items from streaming services, cloud drives and media servers into `Audio` records. A
 * converter takes a fresh record from `remote`, reads loosely typed JSON through `optText`,
 * `optInt` and `requiredText`, then fills `url` and `hash`. `url` holds either a plain locator or
 * a small JSON text from `toOrderedJsonText`, whose key order is fixed by the caller. Jellyfin and
 * Emby share `fromMediaItem`, while Navidrome and Subsonic share `fromServerSong` and add their
 * own hash afterwards. `hash` is what `insertIfAbsent` compares within a category, so changing the
 * text hashed for a source makes its stored tracks look new.
 */
#include "database/audio_ex.h"

#include "database/track_identity.h"
#include "foundation/address.h"
#include "foundation/storage.h"

#include <QJsonDocument>

namespace AudioEx {
namespace {

// The starting record of every converter. Fields a converter does not set keep the defaults of
// `Audio`.
Audio remote(SourceType source) {
  Audio a;
  a.id = -1;
  a.favorite = false;
  a.sourceType = toIndex(source);
  return a;
}

// A missing key and an explicit null count the same, so callers move on to their fallback in both
// cases.
bool has(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  return !v.isUndefined() && !v.isNull();
}

// Accepts numbers too, since an id may come as 42 or "42"; both give the text "42". An empty
// string counts as present, and a bool, list or object gives nullopt.
std::optional<QString> optText(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger());
  return std::nullopt;
}

// The mirror of `optText`: 12 and "12" both give 12. Text that is not wholly a number, such as
// "12a" or "", gives nullopt instead of 0.
std::optional<qint64> optInt(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  if (v.isDouble()) return v.toInteger();
  if (v.isString()) {
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// Throws when the key is missing, null or neither text nor number. An empty string passes.
QString requiredText(const QJsonObject& o, const char* key, const char* what) {
  const auto text = optText(o, key);
  if (!text) throw ConvertError(QStringLiteral("%1: the item has no \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
  return *text;
}

// An absent number becomes JSON null, so its key still appears in the written text.
QJsonValue jsonInt(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

std::optional<QString> titleOf(const std::optional<QString>& name) {
  return name ? std::optional(titleFromFileName(*name)) : std::nullopt;
}

// `what` is used for error messages only. The client, the id, the run time and the artist list are
// checked before the record is begun; the artist list must exist but may be empty.
Audio fromMediaItem(const QJsonObject& item, const MediaServerLinks& links, SourceType source, const char* what) {
  if (!links.streamLink)
    throw ConvertError(QStringLiteral("%1: the service has no signed-in client").arg(QLatin1String(what)));
  const QString id = requiredText(item, "Id", what);
  const auto ticks = optInt(item, "RunTimeTicks");
  // The two-argument `arg` fills both places in one pass, so a "%1" inside the id is left as it
  // is.
  if (!ticks) throw ConvertError(QStringLiteral("%1: item %2 has no \"RunTimeTicks\"").arg(QLatin1String(what), id));
  const auto artists = item.value(QLatin1String("AlbumArtists"));
  if (!artists.isArray())
    throw ConvertError(QStringLiteral("%1: item %2 has no \"AlbumArtists\" list").arg(QLatin1String(what), id));

  Audio a = remote(source);
  a.album = optText(item, "Album");
  a.albumId = optText(item, "AlbumId");
  a.artist = optText(item, "AlbumArtist");
  const QJsonArray list = artists.toArray();
  // Only the first album artist gives the id; with an empty list `artistId` stays unset. The name
  // comes separately, from "AlbumArtist".
  if (!list.isEmpty()) a.artistId = optText(list.first().toObject(), "Id");
  a.title = optText(item, "Name");
  a.letter = getLetterFromTitle(a.title);
  a.trackNumber = optInt(item, "IndexNumber");
  // A tick is 100 ns. The integer division drops the fraction: 2'345'678'900 ticks become 234
  // seconds.
  a.duration = *ticks / 10'000'000;
  // No date, or a null one, leaves `year` unset. A value that is present but does not parse fails
  // the item, and so does one that is not text, because `toString` then gives "".
  if (has(item, "PremiereDate")) {
    const QDateTime date = QDateTime::fromString(item.value(QLatin1String("PremiereDate")).toString(), Qt::ISODateWithMs);
    if (!date.isValid())
      throw ConvertError(QStringLiteral("%1: item %2 has a PremiereDate that is not a date").arg(QLatin1String(what), id));
    a.year = date;
  }
  a.url = links.streamLink(id);
  // Calling an empty `std::function` throws `std::bad_function_call`, so this optional link is
  // tested first; `streamLink` was tested at the top.
  if (links.itemCoverLink) a.cover = links.itemCoverLink(item);
  a.hash = stringHash(id);
  return a;
}

// Leaves `hash` unset: each caller must set it, because the two services build their keys
// differently.
Audio fromServerSong(const ServerSong& song, const MediaServerLinks& links, SourceType source, const char* what) {
  if (!links.streamLink)
    throw ConvertError(QStringLiteral("%1: the service has no signed-in client").arg(QLatin1String(what)));
  Audio a = remote(source);
  a.album = song.album;
  a.albumId = song.albumId;
  a.artist = song.artist;
  a.artistId = song.artistId;
  a.title = titleOf(song.title);
  // The letter comes from the whole title ('Vol. 2' -> 'V'), not the cut one.
  a.letter = getLetterFromTitle(song.title);
  a.duration = song.duration;
  a.bitrate = song.bitRate;
  a.size = song.size;
  a.url = links.streamLink(song.id);
  // A song without art has no cover id, and so no cover link.
  if (song.coverArt && links.coverLink) a.cover = links.coverLink(*song.coverArt);
  return a;
}

}  // namespace

QString toOrderedJsonText(const OrderedJsonObject& object) {
  QString out = QStringLiteral("{");
  bool first = true;
  for (const auto& [key, value] : object) {
    if (!first) out += QLatin1Char(',');
    first = false;
    // A one-element array gives QJsonDocument's own escaping of both parts.
    QByteArray k = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
    QByteArray v = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts the array brackets off again: `["a"]` is 5 bytes, and `mid(1, 3)` leaves `"a"`.
    out += QString::fromUtf8(k.mid(1, k.size() - 2)) + QLatin1Char(':') + QString::fromUtf8(v.mid(1, v.size() - 2));
  }
  return out + QLatin1Char('}');
}

QString neteaseOuterUrl(qint64 songId) {
  return withoutTrailingSlash(sNeteaseHost().get()) + QStringLiteral("/song/media/outer/url?id=%1.mp3").arg(songId);
}

// A page that is not an object reads as an empty one and still yields a track, with the video's
// own `cid` and `pic`.
QList<Audio> fromBiliJsons(const BiliItem& item, const QJsonArray& pages, std::optional<qint64> cid,
                           const QString& pic) {
  QList<Audio> out;
  out.reserve(pages.size());
  for (const QJsonValue& value : pages) {
    const QJsonObject p = value.toObject();
    // The choice depends on the key being there, not on its value: a page "cid" that is no number
    // gives nullopt, not the video's `cid`.
    const std::optional<qint64> pageCid = has(p, "cid") ? optInt(p, "cid") : cid;
    const auto part = optText(p, "part");
    const auto duration = optInt(p, "duration");

    Audio a = remote(SourceType::bilibili);
    a.artist = item.author;
    a.title = part;
    a.duration = duration;
    a.cover = has(p, "first_frame") ? optText(p, "first_frame") : std::optional(pic);
    const OrderedJsonObject params = item.bvid.isEmpty() ? OrderedJsonObject{{QStringLiteral("aid"), QJsonValue(item.aid)}}
                                                         : OrderedJsonObject{{QStringLiteral("bvid"), item.bvid}};
    QJsonObject paramsObject;  // one key only, so QJsonObject's sorting is harmless
    for (const auto& [k, v] : params) paramsObject.insert(k, v);
    // For bvid "BV1" and cid 7 this gives {"params":{"bvid":"BV1"},"cid":7}.
    a.url = toOrderedJsonText({{QStringLiteral("params"), paramsObject}, {QStringLiteral("cid"), jsonInt(pageCid)}});
    // The separators and the "}<Bilibili>" literal are part of the identity. Page title, duration
    // and cid are in it so that the pages of one video get different keys.
    a.hash = stringHash(item.author + QLatin1Char('-') + keyText(part) + QLatin1Char('-') + keyText(duration) +
                        QLatin1Char('-') + pic + QStringLiteral("}<Bilibili>") + keyText(pageCid));
    out.append(a);
  }
  return out;
}

// One song without an album, artist list or duration throws, and the songs already converted are
// lost with it.
QList<Audio> fromNeteJsons(const QJsonArray& songs) {
  QList<Audio> out;
  out.reserve(songs.size());
  for (const QJsonValue& value : songs) {
    const QJsonObject p = value.toObject();
    const auto id = optInt(p, "id");
    // The same data comes under long or short key names; the long one wins when it is present and
    // not null. Artists and duration below work alike.
    const QJsonValue alValue = has(p, "album") ? p.value(QLatin1String("album")) : p.value(QLatin1String("al"));
    if (!alValue.isObject())
      throw ConvertError(QStringLiteral("Netease song %1 has no album").arg(keyText(id)));
    const QJsonValue arValue = has(p, "artists") ? p.value(QLatin1String("artists")) : p.value(QLatin1String("ar"));
    if (!arValue.isArray())
      throw ConvertError(QStringLiteral("Netease song %1 has no artist list").arg(keyText(id)));
    const auto ms = has(p, "duration") ? optInt(p, "duration") : optInt(p, "dt");
    if (!ms) throw ConvertError(QStringLiteral("Netease song %1 has no duration").arg(keyText(id)));
    const QJsonObject al = alValue.toObject();

    QStringList artists;
    for (const QJsonValue& ar : arValue.toArray()) artists.append(ar.toObject().value(QLatin1String("name")).toString());

    Audio a = remote(SourceType::netease);
    a.album = optText(al, "name");
    // Two artists give "A/B". An empty list gives empty text, not an unset field.
    a.artist = artists.join(QLatin1Char('/'));
    a.title = optText(p, "name");
      // Milliseconds to whole seconds, rounded down: 215'999 becomes 215.
      a.duration = *ms / 1000;
    a.cover = optText(al, "picUrl");
    a.url = toOrderedJsonText({{QStringLiteral("id"), jsonInt(id)},
                               {QStringLiteral("mvId"), jsonInt(optInt(p, "mvid"))},
                               {QStringLiteral("url"), neteaseOuterUrl(id.value_or(0))}});
    a.hash = stringHash(QStringLiteral("Nete") + keyText(optInt(p, "mark")) + QLatin1Char('-') + keyText(id));
    out.append(a);
  }
  return out;
}

Audio fromAlistJson(const QJsonObject& item) {
  const QString name = requiredText(item, "name", "Alist");
  Audio a = remote(SourceType::alist);
  a.title = titleFromFileName(name);
  a.url = optText(item, "path");
  a.size = optInt(item, "size");
  // Here `language`, `trackNumber` and `lyrics` carry Alist's "hashInfo", "type" and "sign"
  // instead of their usual content. The insert statement binds empty text for `lyrics`, so the
  // sign is not stored with a new row.
  a.language = optText(item, "hashInfo");
  a.trackNumber = optInt(item, "type");
  a.lyrics = optText(item, "sign");
  // Many storages behind Alist have no hashes ("hash_info" null): the link
  // without its sign (which changes between listings) names the file then.
  const QJsonValue hashInfo = item.value(QLatin1String("hash_info"));
  // `section` keeps what stands before the first "?": "/d/a.mp3?sign=x" is hashed as "/d/a.mp3".
  a.hash = hashInfo.isObject() ? stringHash(optText(hashInfo.toObject(), "sha1"))
                               : stringHash(a.url.value_or(QString()).section(QLatin1Char('?'), 0, 0));
  return a;
}

Audio fromWebFile(const WebDavFile& file, const QString& url, const WebDavConnection& connection) {
  Audio a = remote(SourceType::webdav);
  a.title = titleFromFileName(file.name);
  // QJsonObject sorts its keys, and "url" sorts before "username", so the written order matches
  // the one here.
  const QJsonObject headers{{QStringLiteral("url"), connection.url}, {QStringLiteral("username"), connection.username}};
  a.url = toOrderedJsonText({{QStringLiteral("url"), url}, {QStringLiteral("headers"), headers}});
  a.size = file.size;
  // Without an eTag every file would share the identity of "": the address
  // names the file then.
  a.hash = stringHash(file.etag.isEmpty() ? url : file.etag);
  return a;
}

// No field is required: a missing name leaves the title unset, and a missing "path" or "fs_id" is
// written as null.
Audio fromBaiduFile(const QJsonObject& file) {
  const auto fsId = optInt(file, "fs_id");
  Audio a = remote(SourceType::baidu);
  a.title = titleOf(optText(file, "server_filename"));
  a.url = toOrderedJsonText({{QStringLiteral("path"), file.value(QLatin1String("path"))},
                             {QStringLiteral("file_id"), jsonInt(fsId)}});
  a.size = optInt(file, "size");
  a.hash = intHash(fsId.value_or(0));
  return a;
}

Audio fromPan123File(const QJsonObject& file, const OrderedJsonObject& body) {
  const QString name = requiredText(file, "FileName", "123pan");
  Audio a = remote(SourceType::pan123);
  a.title = titleFromFileName(name);
  a.url = toOrderedJsonText(body);
  a.size = optInt(file, "Size");
  // Files with the same Etag get the same key, so `insertIfAbsent` keeps one of them per category.
  a.hash = stringHash(optText(file, "Etag"));
  return a;
}

Audio fromQuarkFile(const QJsonObject& file) {
  const QString name = requiredText(file, "file_name", "Quark");
  Audio a = remote(SourceType::quark);
  a.title = titleFromFileName(name);
  // The bare file id, not a JSON text as for the other drives' files; the hash below uses the same
  // id.
  a.url = optText(file, "fid");
  a.size = optInt(file, "size");
  a.cover = optText(file, "big_thumbnail");
  a.hash = stringHash(optText(file, "fid"));
  return a;
}

Audio fromAliyunFile(const QString& name, std::optional<qint64> size, const QString& driveId, const QString& fileId,
                     const std::optional<QString>& contentHash) {
  Audio a = remote(SourceType::aliyun);
  a.title = titleFromFileName(name);
  a.url = toOrderedJsonText({{QStringLiteral("drive_id"), driveId}, {QStringLiteral("file_id"), fileId}});
  a.size = size;
  // An empty content hash is treated like a missing one; otherwise all such files would share one
  // key.
  a.hash = stringHash(contentHash && !contentHash->isEmpty() ? *contentHash : fileId);
  return a;
}

Audio fromJellyfin(const QJsonObject& item, const MediaServerLinks& links) {
  return fromMediaItem(item, links, SourceType::jellyfin, "Jellyfin");
}

Audio fromEmby(const QJsonObject& item, const MediaServerLinks& links) {
  return fromMediaItem(item, links, SourceType::emby, "Emby");
}

Audio fromNavidrome(const ServerSong& song, const MediaServerLinks& links) {
  Audio a = fromServerSong(song, links, SourceType::navidrome, "Navidrome");
  a.samplerate = song.samplingRate;
  a.genre = song.genre;
  a.hash = stringHash(song.id);
  return a;
}

Audio fromSubsonic(const ServerSong& song, const MediaServerLinks& links) {
  Audio a = fromServerSong(song, links, SourceType::subsonic, "Subsonic");
  // The prefix keeps the keys apart from Navidrome's, which hash the bare id: song "7" is
  // "subsonicsong7" here and "7" there.
  a.hash = stringHash(QStringLiteral("subsonicsong") + song.id);
  return a;
}

}  // namespace AudioEx
