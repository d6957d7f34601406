#pragma once

// The Kugou client: song search, album details (a signed request) and the
// word-timed lyric of a song in Kugou's KRC form. All requests are GETs
// with query parameters and one fixed pair of headers ("user-agent" and a
// "cookie" carrying the installation's device ids).
//
//   searchSong  song-search host  "/api/v3/search/song"
//   krc         lyric host        "/search" by hash, then "/download" of the
//                                 first candidate; the content is decoded
//                                 by the caller's KRC decoder
//   albumInfo   album-info host   "/api/v1/album/info", signed with
//                                 upper MD5(salt + sorted k=v + salt)
//
// A reply of status 200 becomes an answer with the service's JSON as data;
// another accepted status the code-500 answer {"code": status, "msg": body};
// an unreadable 200 body the "酷狗对象转换异常" answer. A transport failure
// or an invalid status throws `Http::HttpError`; `krc` also throws
// `KugouLyricError` when there is no candidate or the lyric cannot be
// decoded.
//
// Hosts, salt and device ids are settings (tests point the hosts at
// 127.0.0.1). The KRC decoding lives with the lyric parsers, so the caller
// hands it in. UI thread only; the client holds no state between calls.

#include "api/kugou/kugou_answers.h"
#include "api/online/answer.h"
#include "api/online/api_http_client.h"
#include "foundation/http.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace music_api {

struct KugouConfig {
  QString searchHost = QStringLiteral("http://mobilecdn.kugou.com");  // plain http: the service's choice
  QString lyricHost = QStringLiteral("http://lyrics.kugou.com");
  QString albumHost = QStringLiteral("https://m3ws.kugou.com");
  QByteArray salt = "NVPh5oo715z5DIWAeQlhMDsWXXQV4hwt";  // 32 letters and digits
  // The 16-byte XOR key of the KRC form (the same bytes as lumo::publicKrcKey()).
  QByteArray krcKey = QByteArray::fromHex("404761775e3274475136312dced26e69");
  QByteArray mid;   // "kg_mid": 32 lower-case hex digits, one per installation
  QByteArray dfid;  // "kg_dfid": 24 letters and digits, one per installation

  // Empty when usable; else why not (Chinese, names the setting, never its value).
  QString fault() const;
};

// The configuration the settings hold ("kugouSearchHost", "kugouLyricHost",
// "kugouAlbumHost", "kugouSalt", "kugouKrcKey", "kugouMid", "kugouDfid").
// The device ids are made and stored on the first read of an
// installation. The caller checks `fault()` before making a client.
KugouConfig kugouConfigFromSettings();

// Fresh device ids in the forms above, for the first start of an installation.
QByteArray newKugouMid();
QByteArray newKugouDfid();

class KuGou {
 public:
  // Base64 KRC content and the configured 16-byte key to lyric text;
  // nullopt (with the reason in `error`) when it cannot be decoded.
  using KrcDecode =
      std::function<std::optional<QString>(const QByteArray& base64, const QByteArray& key, QString* error)>;

  KuGou(KugouConfig config, KrcDecode decode);

  // data: the service's JSON; the songs at "data"."info"[] (4 of them).
  QCoro::Task<Answer> searchSong(QString keyword);
  QCoro::Task<Answer> searchSong(QString keyword, std::optional<int> page, std::optional<int> size);
  // data: {"lyric": the decoded KRC text}.
  QCoro::Task<Answer> krc(QString hash);
  // data: the service's JSON; the cover at "data"."img400", the date at
  // "data"."publish_date".
  QCoro::Task<Answer> albumInfo(QString albumId);

  // The fixed headers of every Kugou request.
  Headers headers() const;
  // salt + the entries sorted by key as k=v, concatenated + salt, MD5, upper hex.
  QString signature(const Http::Params& entries) const;

  static Answer templateAnswer();
  static Answer badStatusAnswer(int status, const QVariant& body);
  static Answer unreadableAnswer();

 private:
  QCoro::Task<Answer> get(QString url, Http::Params params);
  QCoro::Task<Answer> download(QString id, QString accessKey);

  KugouConfig config_;
  KrcDecode decode_;
};

}  // namespace music_api
