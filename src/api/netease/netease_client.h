#pragma once

// The Netease cloud music client: song search and the lyric of a song.
// Every request is a form POST to the web host, its body encrypted the way
// the service's own clients do it (netease_crypto.h):
//
//   search  weapi     "/weapi/search/get"    {params, encSecKey}
//   lyric   linuxapi  "/api/linux/forward"   {eparams}: the wrapper
//                     {"params","url","method"}, "url" the lyric path
//
// A Netease call never fails: every failure (transport, invalid status,
// unreadable body, encryption) becomes the answer with code 502 and data
// {"code": 502, "msg": why}; otherwise the code is the reply's "code"
// (400 when outside 101..599) and the data its payload. Each request
// carries its own complete set of headers.
//
// Hosts and cipher material are settings (defaults: the service's public
// protocol constants; tests point the host at 127.0.0.1 and use their own
// keys); `NeteaseConfig::fault()` says why a configuration cannot be used.
// Keys and encrypted forms never reach the log. UI thread only; the
// client holds no state between calls.

#include "api/netease/netease_crypto.h"
#include "api/online/answer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkCookie>
#include <QString>

#include <optional>

namespace music_api {

struct NeteaseConfig {
  QString webHost = QStringLiteral("https://music.163.com");  // scheme and host, no path
  QByteArray presetKey = "0CoJUm6Qyw8W8jud";
  QByteArray iv = "0102030405060708";
  QByteArray linuxKey = "rFgB&h#%2?^eDg:Q";
  QByteArray rsaPublicKeyPem = defaultRsaPublicKeyPem();

  static QByteArray defaultRsaPublicKeyPem();
  NeteaseKeys keys() const { return {presetKey, iv, linuxKey, rsaPublicKeyPem}; }
  // Empty when usable; else why not (Chinese, names the setting, never its value).
  QString fault() const;
};

// The configuration the settings hold: the host "neteaseHost" and the
// cipher values "neteaseWeapiKey", "neteaseWeapiIv", "neteaseLinuxapiKey",
// "neteaseRsaKey". The caller checks `fault()` before making a client.
NeteaseConfig neteaseConfigFromSettings();

enum class NeteaseEncryption { weApi, linuxApi };

// "mobile" → entries 0..6, "pc" → 8..12, anything else → 0..12 of the
// user-agent list; entry 13 is never chosen.
int userAgentIndex(const QString& ua, const UnitRandom& random);
QString userAgentAt(int index);
QString neteaseLinuxUserAgent();

class Netease {
 public:
  explicit Netease(NeteaseConfig config, UnitRandom random = freshUnitRandom());

  // data: the reply's payload; the lyric at "lrc"."lyric", its
  // translation at "tlyric"."lyric".
  QCoro::Task<Answer> lyric(QString id);
  // data: the reply's payload; the songs at "result"."songs"[] (4 of them).
  QCoro::Task<Answer> search(QString keyword);
  // The general search: limit = size or 20, offset = (page − 1) × limit
  // with page 1 when none, type 1 (songs) when none.
  QCoro::Task<Answer> search(QString keyword, std::optional<int> type, std::optional<int> page,
                             std::optional<int> size);

  static Answer templateAnswer();
  static Answer failureAnswer(const QString& why);  // the code-502 answer

 private:
  QCoro::Task<Answer> request(QString path, OrderedObject data, QList<QNetworkCookie> cookies,
                              NeteaseEncryption kind, QString ua);

  NeteaseConfig config_;
  UnitRandom random_;
};

}  // namespace music_api
