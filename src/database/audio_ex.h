#pragma once

// Source converters (`AudioEx`): turn the items of the remote sources into
// `Audio` records with their `hash` (see track_identity.h for the keys).
//
// Every converted track has id -1, favorite false, the source's sourceType,
// and no category (that is set when it is stored).
//
// Credentials never go into `url` or `cover`: those columns are plain text in
// the database. The media-server converters take the server's links through
// `MediaServerLinks`, whose functions must return locators without the
// authentication query (no token, no salt, no api_key); the player and the
// image loader add the signed-in client's authentication when they fetch.
// The WebDAV converter stores the server address and user name, never the
// password; the player adds the Basic authorisation header from the
// signed-in account.
//
// Failures: a converter throws `ConvertError` when an item lacks what it
// cannot do without (the caller's scan or listing fails with it).
// Pure functions, any thread.

#include "database/records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

namespace AudioEx {

// A video of the video site.
struct BiliItem {
  QString author;
  QString bvid;  // may be empty; then `aid` identifies the video
  qint64 aid = 0;
};

// A WebDAV directory entry.
struct WebDavFile {
  QString name;  // decoded last segment of its address
  std::optional<qint64> size;
  QString etag;  // "" when the server sends none
};

// The WebDAV account a scanned file belongs to; deliberately without the
// password (see above).
struct WebDavConnection {
  QString url;       // server address
  QString username;
};

// A song of a Subsonic-API server (fromNavidrome uses every field;
// fromSubsonic leaves out samplingRate and genre).
struct ServerSong {
  QString id;
  std::optional<QString> title;
  std::optional<QString> album;
  std::optional<QString> artist;
  std::optional<QString> albumId;
  std::optional<QString> artistId;
  std::optional<QString> coverArt;
  std::optional<qint64> duration;  // seconds
  std::optional<qint64> bitRate;
  std::optional<qint64> size;
  std::optional<qint64> samplingRate;
  std::optional<QString> genre;
};

// The links of a signed-in media server, without credentials. An empty
// `streamLink` means the service has no signed-in client: the converter fails.
struct MediaServerLinks {
  // Stream locator of an audio item / song id.
  std::function<QString(const QString& id)> streamLink;
  // Emby/Jellyfin: cover locator of a whole item (its own or its parent's
  // primary image), none when it has no image.
  std::function<std::optional<QString>(const QJsonObject& item)> itemCoverLink;
  // Subsonic/Navidrome: cover locator of a cover id (600 pixels); none for an empty id.
  std::function<std::optional<QString>(const QString& coverId)> coverLink;
};

// A JSON object whose key order is kept when it is written (QJsonObject sorts).
using OrderedJsonObject = QList<std::pair<QString, QJsonValue>>;
// Compact JSON text of an ordered object ({"a":1,"b":"x"}); nested values
// are written compactly as well.
QString toOrderedJsonText(const OrderedJsonObject& object);

// The Netease outer link of a song id: "<sNeteaseHost>/song/media/outer/url?id=<id>.mp3"
// (the host setting's default is the service's public https origin).
QString neteaseOuterUrl(qint64 songId);

// One track per page map ("part", "duration", "first_frame", "cid"), in page order.
// `cid` and `pic` are the video's own, used where a page lacks them.
QList<Audio> fromBiliJsons(const BiliItem& item, const QJsonArray& pages, std::optional<qint64> cid,
                           const QString& pic);
// Netease song maps ("id", "name", "album"/"al", "artists"/"ar", "duration"/"dt", "mvid", "mark").
QList<Audio> fromNeteJsons(const QJsonArray& songs);
// An Alist entry of a folder listing, with "path" (the download link) set by
// the caller. Its identity is "hash_info" "sha1", or without "hash_info" the
// link without its query (the sign changes between listings).
Audio fromAlistJson(const QJsonObject& item);
// A WebDAV entry, its full download address and its account (no password).
// Its identity is the eTag, or without one the address.
Audio fromWebFile(const WebDavFile& file, const QString& url, const WebDavConnection& connection);
// A Baidu netdisk file-list entry ("server_filename", "path", "size", "fs_id").
Audio fromBaiduFile(const QJsonObject& file);
// A 123pan file map and the download request body the caller built for it
// ({"driveId", "etag", "fileId", "size", "fileName", "s3KeyFlag"} in that order).
Audio fromPan123File(const QJsonObject& file, const OrderedJsonObject& body);
// A Quark file map ("file_name", "big_thumbnail", "fid", "size").
Audio fromQuarkFile(const QJsonObject& file);
// An Aliyun drive file of the account's drive `driveId`: url {"drive_id",
// "file_id"}; its identity is the content hash, or the file id for a file
// without one (a folder listing may leave the hash out).
Audio fromAliyunFile(const QString& name, std::optional<qint64> size, const QString& driveId, const QString& fileId,
                     const std::optional<QString>& contentHash);
// Emby and Jellyfin audio item maps.
Audio fromJellyfin(const QJsonObject& item, const MediaServerLinks& links);
Audio fromEmby(const QJsonObject& item, const MediaServerLinks& links);
// Navidrome and Subsonic songs.
Audio fromNavidrome(const ServerSong& song, const MediaServerLinks& links);
Audio fromSubsonic(const ServerSong& song, const MediaServerLinks& links);

}  // namespace AudioEx
