/*
 * Builds, encrypts and posts the requests for search and lyrics, and turns every outcome into an
 * Answer. Both public calls assemble an ordered object and go through request(), which picks the
 * encryption, the address and the headers, sends the form and has neteaseAnswerOf read the reply.
 * The configuration comes from the settings and is to be checked with fault() before a client is
 * made. The rest are helpers for keys, paths, cookies and user agents.
 */
#include "api/netease/netease_client.h"

#include "api/netease/netease_answers.h"
#include "api/online/api_http_client.h"
#include "foundation/address.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>

namespace music_api {

namespace {

// userAgentIndex picks by position, so the order is part of the logic: phones at 0 to 6, a tablet
// at 7, desktops from 8 on. Inserting or moving an entry means changing the numbers there. The
// first two entries are equal, which doubles the chance of that text.
const std::array<const char*, 14> kUserAgents = {
    "Mozilla/5.0 (iPhone; CPU iPhone OS 9_1 like Mac OS X) AppleWebKit/601.1.46 (KHTML, like Gecko) Version/9.0 "
    "Mobile/13B143 Safari/601.1",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 9_1 like Mac OS X) AppleWebKit/601.1.46 (KHTML, like Gecko) Version/9.0 "
    "Mobile/13B143 Safari/601.1",
    "Mozilla/5.0 (Linux; Android 5.0; SM-G900P Build/LRX21T) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/59.0.3071.115 Mobile Safari/537.36",
    "Mozilla/5.0 (Linux; Android 6.0; Nexus 5 Build/MRA58N) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/59.0.3071.115 Mobile Safari/537.36",
    "Mozilla/5.0 (Linux; Android 5.1.1; Nexus 6 Build/LYZ28E) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/59.0.3071.115 Mobile Safari/537.36",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 10_3_2 like Mac OS X) AppleWebKit/603.2.4 (KHTML, like Gecko) "
    "Mobile/14F89;GameHelper",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 10_0 like Mac OS X) AppleWebKit/602.1.38 (KHTML, like Gecko) Version/10.0 "
    "Mobile/14A300 Safari/602.1",
    "Mozilla/5.0 (iPad; CPU OS 10_0 like Mac OS X) AppleWebKit/602.1.38 (KHTML, like Gecko) Version/10.0 "
    "Mobile/14A300 Safari/602.1",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.12; rv:46.0) Gecko/20100101 Firefox/46.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_5) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/59.0.3071.115 "
    "Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_5) AppleWebKit/603.2.4 (KHTML, like Gecko) Version/10.1.1 "
    "Safari/603.2.4",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:46.0) Gecko/20100101 Firefox/46.0",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/51.0.2704.103 "
    "Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.135 "
    "Safari/537.36 Edge/13.10586",
};

const char* const kLinuxUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/60.0.3112.90 Safari/537.36";

// The body alone, without header, footer or line breaks; pemOfPublicKey adds them.
const QByteArray kRsaPublicKeyBase64 =
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDgtQn2JZ34ZC28NWYpAUd98iZ3"
    "7BUrX/aKzmFbt7clFSs6sXqHauqKWqdtLkF2KexO40H1YTX8z2lSgBBOAxLsvakl"
    "V8k4cBFK9snQXE9/DDaFt6Rr7iVZMldczhC0JNgTz+SHXT6CBHuX3e9SdB1Ua44o"
    "ncaTWz7OBGLbCiK45wIDAQAB";

// A PEM block as it stands, or a Base64 body (a setting is one line) put
// into one.
QByteArray pemOfPublicKey(QByteArray text) {
  // Trimmed first, so that blanks around a pasted block do not hide its BEGIN line. The content is
  // not checked here; an unusable text shows up in rsaKeyFault.
  text = text.trimmed();
  if (text.startsWith("-----BEGIN")) return text;
  QByteArray pem = "-----BEGIN PUBLIC KEY-----\n";
  // PEM bodies are broken at 64 characters: 216 characters give three full lines and one of 24.
  for (qsizetype at = 0; at < text.size(); at += 64) pem += text.mid(at, 64) + '\n';
  return pem + "-----END PUBLIC KEY-----\n";
}

int drawBelow(const UnitRandom& random, int count) {
  // With count 7, a draw of 0.99 gives 6. The clamp covers a source that returns exactly 1.0,
  // which would otherwise give 7, one past the range.
  return std::clamp(static_cast<int>(random() * count), 0, count - 1);
}

// The rewrite touches the path only: a host may well contain "api".
QString rewrittenPath(const QString& path, const QString& replacement) {
  // The leading \w* takes any prefix along: "/weapi/search/get" stays as it is for "weapi", where
  // a bare "api" would turn it into "/weweapi/search/get". For "api" the same path becomes
  // "/api/search/get".
  static const QRegularExpression apiWord(QStringLiteral("\\w*api"));
  return QString(path).replace(apiWord, replacement);
}

// Keeps scheme, host and port; user name and password are removed so that they do not travel in
// the Referer.
QString originOf(const QUrl& url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::StripTrailingSlash); }

// Request form of the cookies, such as "os=pc", without path, expiry or other attributes. No
// cookies give an empty text.
QByteArray cookieText(const QList<QNetworkCookie>& cookies) {
  QList<QByteArray> parts;
  for (const auto& cookie : cookies) parts.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
  return parts.join("; ");
}

}  // namespace

QByteArray NeteaseConfig::defaultRsaPublicKeyPem() { return pemOfPublicKey(kRsaPublicKeyBase64); }

NeteaseConfig neteaseConfigFromSettings() {
  // One Netease web host for the lyric client and the Netease pages.
  const QString webHost = withoutTrailingSlash(sNeteaseHost().get());
  // The order has to follow the fields of NeteaseConfig: the last four are all byte arrays, so a
  // swap would still compile. Nothing is validated here.
  return {webHost, sNeteaseWeapiKey().get().toUtf8(), sNeteaseWeapiIv().get().toUtf8(),
          sNeteaseLinuxapiKey().get().toUtf8(), pemOfPublicKey(sNeteaseRsaKey().get().toLatin1())};
}

QString NeteaseConfig::fault() const {
  // Strict parsing, and nothing beyond scheme, host, port and a lone "/" is let through, because
  // request() appends its paths directly to this text. The checks stop at the first fault, so one
  // setting is reported at a time.
  const QUrl host(webHost, QUrl::StrictMode);
  if (!host.isValid() || (host.scheme() != u"https" && host.scheme() != u"http") || host.host().isEmpty() ||
      (!host.path().isEmpty() && host.path() != u"/") || host.hasQuery() || host.hasFragment() ||
      !host.userInfo().isEmpty())
    return QCoreApplication::translate("Online", "设置 neteaseHost 不是 http(s) 主机地址");
  // AES-128 takes a 16-byte key and, in CBC mode, a 16-byte initialisation vector. Bytes are
  // counted, so a setting with non-ASCII characters is longer than it looks.
  if (presetKey.size() != 16) return QCoreApplication::translate("Online", "设置 neteaseWeapiKey 不是 16 字节");
  if (iv.size() != 16) return QCoreApplication::translate("Online", "设置 neteaseWeapiIv 不是 16 字节");
  if (linuxKey.size() != 16) return QCoreApplication::translate("Online", "设置 neteaseLinuxapiKey 不是 16 字节");
  // Reading a key takes libcrypto, which start-up's wiring would otherwise
  // load on the window's thread before the first frame, for a key that is
  // almost always the built-in one, known to be a 1024-bit RSA key. A key
  // the user set is still read here.
  if (rsaPublicKeyPem == defaultRsaPublicKeyPem()) return {};
  if (const QString rsa = rsaKeyFault(rsaPublicKeyPem); !rsa.isEmpty())
    return QCoreApplication::translate("Online", "设置 neteaseRsaKey 无法使用：%1").arg(rsa);
  return {};
}

int userAgentIndex(const QString& ua, const UnitRandom& random) {
  if (ua == u"mobile") return drawBelow(random, 7);
  // Draws 0 to 4 and shifts them to 8 to 12. Entry 7 can come up only in the general draw below.
  if (ua == u"pc") return drawBelow(random, 5) + 8;
  return drawBelow(random, 13);
}

// at() throws for an index outside the list; a negative one becomes a huge size_t and throws as
// well.
QString userAgentAt(int index) { return QString::fromLatin1(kUserAgents.at(static_cast<size_t>(index))); }

QString neteaseLinuxUserAgent() { return QString::fromLatin1(kLinuxUserAgent); }

Netease::Netease(NeteaseConfig config, UnitRandom random) : config_(std::move(config)), random_(std::move(random)) {
  // A trailing slash would double the one each path begins with.
  config_.webHost = withoutTrailingSlash(config_.webHost);
}

Answer Netease::templateAnswer() { return neteaseTemplateAnswer(); }

Answer Netease::failureAnswer(const QString& why) { return neteaseFailureAnswer(why); }

QCoro::Task<Answer> Netease::lyric(QString id) {
  // An ordered object, since its JSON text is what gets encrypted and the keys keep the order
  // written here.
  const OrderedObject data{{"id", id}, {"lv", -1}, {"kv", -1}, {"tv", -1}};
  auto call = request(QStringLiteral("/api/song/lyric"), data, {QNetworkCookie("os", "pc")},
                      NeteaseEncryption::linuxApi, QStringLiteral("pc"));
  co_return co_await std::move(call);
}

QCoro::Task<Answer> Netease::search(QString keyword) {
  // Type and page are left to the defaults of the general search; only the size is set, to 4.
  auto call = search(std::move(keyword), std::nullopt, std::nullopt, 4);
  co_return co_await std::move(call);
}

QCoro::Task<Answer> Netease::search(QString keyword, std::optional<int> type, std::optional<int> page,
                                    std::optional<int> size) {
  const int limit = size.value_or(20);
  // Pages count from 1: page 3 of size 20 starts at offset 40, page 1 at 0.
  const int offset = (page.value_or(1) - 1) * limit;
  const OrderedObject data{{"s", keyword}, {"type", type.value_or(1)}, {"limit", limit}, {"offset", offset}};
  auto call = request(QStringLiteral("/weapi/search/get"), data, {}, NeteaseEncryption::weApi, {});
  co_return co_await std::move(call);
}

QCoro::Task<Answer> Netease::request(QString path, OrderedObject data, QList<QNetworkCookie> cookies,
                                     NeteaseEncryption kind, QString ua) {
  const QUrl host(config_.webHost);
  Headers headers{{"User-Agent", userAgentAt(userAgentIndex(ua, random_)).toLatin1()},
                  {"Content-Type", "application/x-www-form-urlencoded"}};
  QString url;
  Http::Form form;
  if (kind == NeteaseEncryption::weApi) {
    // The token repeats the value of the "__csrf" cookie, or is empty without one. It has to be
    // appended before weApi runs, since the encrypted text is made from data; data is this call's
    // own copy.
    const auto csrf = std::find_if(cookies.cbegin(), cookies.cend(), [](const auto& c) { return c.name() == "__csrf"; });
    data.append({QStringLiteral("csrf_token"), csrf == cookies.cend() ? QString() : QString::fromUtf8(csrf->value())});
    const auto body = weApi(data, config_.keys(), random_);
    // Without an encrypted body nothing is sent. This return, like the one in the other branch,
    // comes before the log line at the end.
    if (!body) co_return failureAnswer(QCoreApplication::translate("Online", "无法加密请求"));
    form.add(QStringLiteral("params"), body->params);
    form.add(QStringLiteral("encSecKey"), body->encSecKey);
    url = config_.webHost + rewrittenPath(path, QStringLiteral("weapi"));
  } else {
    // The real address travels inside the encrypted wrapper, while the POST itself goes to the
    // fixed forwarding path below. For a lyric the inner path is "/api/song/lyric".
    const OrderedObject wrapper{{"params", nested(data)},
                                {"url", config_.webHost + rewrittenPath(path, QStringLiteral("api"))},
                                {"method", "POST"}};
    const auto eparams = linuxApi(wrapper, config_.keys());
    if (!eparams) co_return failureAnswer(QCoreApplication::translate("Online", "无法加密请求"));
    form.add(QStringLiteral("eparams"), *eparams);
    // Replaces the user agent drawn above by position, so "User-Agent" has to stay the first
    // header.
    headers[0].second = kLinuxUserAgent;
    url = config_.webHost + QStringLiteral("/api/linux/forward");
  }
  if (url.contains(host.host())) headers.append({"Referer", originOf(host).toUtf8()});
  // Sent even when there are no cookies, then with an empty value.
  headers.append({"Cookie", cookieText(cookies)});

  std::optional<Reply> reply;
  QString why;
  // A transport exception is reduced to its text here, leaving reply unset. The code below then
  // handles it in the same way as a reply that cannot be read.
  try {
    auto sending = ApiHttpClient::instance().post(url, Http::Body(form), headers);
    reply = co_await std::move(sending);
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
  }
  std::optional<Answer> answer;
  // Writes to why only when it returns none, so the reason logged below is either this one or the
  // exception's.
  if (reply) answer = neteaseAnswerOf(*reply, &why);
  if (answer) co_return *answer;
  // The path is logged as the caller gave it, with the reason, and neither the form nor the
  // headers.
  Log::e(QStringLiteral("网易云音乐请求失败：%1（%2）").arg(path, why));
  co_return failureAnswer(why);
}

}  // namespace music_api
