#pragma once

// What playback needs of the media-server, cloud-drive and online services
// to turn a stored track into a playable address.
//
// Each client is a seam (foundation/seam.h): its service fills it at restore
// or login and resets it at logout, start-up fills the media-server signer
// (app/wiring.cpp), tests fill fakes for their scope. Playback only calls them from the UI
// thread and awaits their tasks; a client reports failure by throwing
// (any std::exception), which ends that one resolution with a toast.
// A missing client means "not logged in" and fails the same way.

#include "foundation/seam.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace source {

// The result of resolving a track: the address the player opens, the video
// of a Bilibili track, the request headers the address needs.
struct MediaSource {
  QString address;
  std::optional<QString> videoAddress;
  std::optional<QMap<QString, QString>> headers;
};

// Baidu netdisk: checkBaiduToken and the client on the netdisk web host.
class BaiduNetdisk {
 public:
  virtual ~BaiduNetdisk() = default;
  // The logged-in user's access token, renewed first when it has expired.
  virtual QCoro::Task<QString> checkToken() = 0;
  // GET `path` with `query` on the netdisk web host; the answer's body.
  virtual QCoro::Task<QByteArray> get(QString path, QUrlQuery query) = 0;
  // The headers the download link is fetched with (its User-Agent: the
  // service refuses the player's own).
  virtual QMap<QString, QString> headers() const = 0;
};

// Aliyun drive: checkAliyunToken and aliyunClient.send(GetDownloadUrl).
class AliyunDrive {
 public:
  virtual ~AliyunDrive() = default;
  virtual QCoro::Task<> checkToken() = 0;
  // The `url` of the answered DownloadUrl.
  virtual QCoro::Task<QString> getDownloadUrl(QString driveId, QString fileId, int expireSec) = 0;
};

// 123pan: checkPan123Token and pan123Client.
class Pan123Drive {
 public:
  virtual ~Pan123Drive() = default;
  virtual QCoro::Task<> checkToken() = 0;
  // POST the JSON `body` to `path` on the drive's web host; the answer's body.
  virtual QCoro::Task<QByteArray> post(QString path, QByteArray body) = 0;
};

// Quark drive: quarkClient.
class QuarkDrive {
 public:
  virtual ~QuarkDrive() = default;
  // POST the JSON `body` to `pathAndQuery` on the drive's web host; the answer's body.
  virtual QCoro::Task<QByteArray> post(QString pathAndQuery, QByteArray body) = 0;
  // The client's base headers (the drive's fixed headers and the account cookie).
  virtual QMap<QString, QString> headers() const = 0;
};

// Bilibili: bilibili_service.getMediaSource and download.
class BilibiliMedia {
 public:
  virtual ~BilibiliMedia() = default;
  // (audio address, video address, headers) for the stored {"params", "cid"} text.
  virtual QCoro::Task<MediaSource> getMediaSource(QString stored) = 0;
  // Downloads the video into the "videoPath" folder as `name` + ".mp4"; the file's path.
  virtual QCoro::Task<QString> download(QString videoAddress, QString name) = 0;
};

// Netease: netease_service.checkNeteItem.
class NeteaseItems {
 public:
  virtual ~NeteaseItems() = default;
  // Makes sure the song's lyric is in the lyric cache under `hash`.
  virtual QCoro::Task<> checkNeteItem(qint64 songId, QString hash) = 0;
};

// The logged-in WebDAV account (webdavUserProvider's user).
struct Account {
  QString server;  // the server's address
  QString username;
  QString password;
};
class WebDavAccounts {
 public:
  virtual ~WebDavAccounts() = default;
  virtual std::optional<Account> webdavAccount() const = 0;
  // Whether the account's server asks for Digest authentication (the player
  // then lets the engine answer the challenge); false unless known.
  virtual QCoro::Task<bool> asksForDigest() const { co_return false; }
};

// Media servers (Jellyfin, Navidrome, Emby, Subsonic): rows keep a stream
// locator without secrets; the server's client adds its authentication at
// play time. Without a client for the type the stored address is played as is.
class MediaServerStreams {
 public:
  virtual ~MediaServerStreams() = default;
  // `sourceType`: the track's SourceType index (9 to 12).
  virtual QCoro::Task<MediaSource> stream(int sourceType, QString locator) = 0;
};

struct PlaybackClients {
  lumo::Seam<std::shared_ptr<BaiduNetdisk>> baidu;
  lumo::Seam<std::shared_ptr<AliyunDrive>> aliyun;
  lumo::Seam<std::shared_ptr<Pan123Drive>> pan123;
  lumo::Seam<std::shared_ptr<QuarkDrive>> quark;
  lumo::Seam<std::shared_ptr<BilibiliMedia>> bilibili;
  lumo::Seam<std::shared_ptr<NeteaseItems>> netease;
  lumo::Seam<std::shared_ptr<WebDavAccounts>> webdav;
  lumo::Seam<std::shared_ptr<MediaServerStreams>> mediaServers;
};

// The process-wide set.
PlaybackClients& playbackClients();

}  // namespace source
