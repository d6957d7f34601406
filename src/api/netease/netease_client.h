#pragma once

// The Netease cloud music client: song search and the lyric of a song.
// Every request is a form POST to the web host, its body encrypted the way
// the service's own clients do it:
//
//   search  weapi     "/weapi/search/get"    {params, encSecKey}: the JSON
//                     text AES-128-CBC'd with the preset key, Base64'd, and
//                     again with a fresh random 16-character key; that key,
//                     reversed, raw-RSA'd with the service's public key
//   lyric   linuxapi  "/api/linux/forward"   {eparams}: the wrapper
//                     {"params","url","method"} AES-128-ECB'd, upper hex
//
// A Netease call never fails: every failure (transport, invalid status,
// unreadable body) becomes an answer with code 502 and data
// {"code": 502, "msg": why}; otherwise the code is the reply's "code"
// (400 when outside 101..599) and the data its payload.
//
// Hosts and cipher material are settings (defaults: the service's public
// protocol constants; tests point the host at 127.0.0.1 and use their own
// keys). `NeteaseConfig::fault()` says why a configuration cannot be used.
// Keys and encrypted forms never reach the log. UI thread only; the
// client holds no state between calls.

#include "api/online/answer.h"
#include "api/online/ordered_json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkCookie>
#include <QString>

#include <functional>
#include <optional>

namespace music_api {

struct NeteaseConfig {
  QString webHost = QStringLiteral("https://music.163.com");  // scheme and host, no path
  QByteArray presetKey = "0CoJUm6Qyw8W8jud";                  // weapi, 16 bytes
  QByteArray iv = "0102030405060708";                         // weapi, 16 bytes
  QByteArray linuxKey = "rFgB&h#%2?^eDg:Q";                   // linuxapi, 16 bytes
  QByteArray rsaPublicKeyPem = defaultRsaPublicKeyPem();      // SubjectPublicKeyInfo, 1024-bit RSA

  static QByteArray defaultRsaPublicKeyPem();
  // Empty when usable; else why not (Chinese, names the setting, never its value).
  QString fault() const;
};

// A uniform random real in [0, 1): every draw of the client goes through
// one, so tests can seed it.
using UnitRandom = std::function<double()>;
UnitRandom freshUnitRandom();

enum class NeteaseEncryption { weApi, linuxApi };

// The request-encryption forms, as the service reads them.
struct WeApiForm {
  QString params;
  QString encSecKey;  // 256 lower-case hex digits
};
WeApiForm weApi(const OrderedObject& data, const NeteaseConfig& config, const UnitRandom& random);
QString linuxApi(const OrderedObject& wrapper, const NeteaseConfig& config);  // "eparams": upper hex

// 16 characters, each uniform over a-z, A-Z, 0-9.
QString createdSecretKey(const UnitRandom& random);
// Textbook RSA of the UTF-8 bytes of text with the configured public key,
// as modulus-length big-endian bytes (leading zeros kept); empty when the
// key is unusable or the text too long.
QByteArray rsaEncrypt(const QString& text, const QByteArray& publicKeyPem);

// "mobile" → entries 0..6, "pc" → 8..12, anything else → 0..12.
int userAgentIndex(const QString& ua, const UnitRandom& random);
QString userAgentAt(int index);
extern const char* const kNeteaseLinuxUserAgent;

class Netease {
 public:
  explicit Netease(NeteaseConfig config, UnitRandom random = freshUnitRandom());

  // data: the reply's payload; the lyric at "lrc"."lyric", its
  // translation at "tlyric"."lyric".
  QCoro::Task<Answer> lyric(QString id);
  // data: the reply's payload; the songs at "result"."songs"[] (4 of them).
  QCoro::Task<Answer> search(QString keyword);
  // The general search: limit = size or 20, offset = (page − 1) × limit,
  // type 1 (songs) when none.
  QCoro::Task<Answer> search(QString keyword, std::optional<int> type, std::optional<int> page, std::optional<int> size);

  static Answer templateAnswer();
  static Answer failureAnswer(const QString& why);  // the code-502 answer

 private:
  QCoro::Task<Answer> request(QString path, OrderedObject data, QList<QNetworkCookie> cookies,
                              NeteaseEncryption kind, QString ua);

  NeteaseConfig config_;
  UnitRandom random_;
};

}  // namespace music_api
