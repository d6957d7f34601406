/*
 * Builds Kugou requests, sends them and turns the replies into answers, and reads, creates and
 * checks the configuration they need. The public calls assemble a query and go through `get`,
 * which adds the fixed headers and maps the reply. A lyric takes two requests in order, because
 * the download needs the id and access key found by the search. An album query is complete before
 * it is signed. Settings are read by `kugouConfigFromSettings`, and `fault` has to be consulted
 * before a client is built from them.
 */
#include "api/kugou/kugou_client.h"

#include "foundation/address.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace music_api {

namespace {

const QByteArray kUserAgent =
    "Mozilla/5.0 (Linux; Android 10; SM-G981B) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/80.0.3987.162 Mobile "
    "Safari/537.36 Edg/110.0.0.0";

const QString kAlphanumerics = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

// Exactly `size` characters, each one `allowed`. (No regular expression:
// these run at every start, and the whole text is checked, a final newline
// included.)
bool exactly(const QByteArray& value, qsizetype size, bool (*allowed)(char)) {
  return value.size() == size && std::all_of(value.begin(), value.end(), allowed);
}

bool alphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool lowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool hex(char c) { return lowerHex(c) || (c >= 'A' && c <= 'F'); }

// Accepts a scheme and host, with an optional port and at most a lone slash as path. Anything more
// would end up in front of the API paths, which are appended as plain text.
bool isBareHost(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty() &&
         (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment() &&
         url.userInfo().isEmpty();
}

}  // namespace

// Checks run in order and the first failure is the one reported, so a second bad setting shows up
// only after the first is corrected.
QString KugouConfig::fault() const {
  const std::pair<const QString*, const char*> hosts[] = {
      {&searchHost, "kugouSearchHost"}, {&lyricHost, "kugouLyricHost"}, {&albumHost, "kugouAlbumHost"}};
  for (const auto& [host, setting] : hosts)
    if (!isBareHost(*host)) return QCoreApplication::translate("Online", "设置 %1 不是 http(s) 主机地址").arg(QLatin1String(setting));
  if (!exactly(salt, 32, alphanumeric)) return QCoreApplication::translate("Online", "设置 kugouSalt 不是 32 个字母和数字");
  // Counts raw bytes, not hex digits: 32 digits in the settings have become 16 bytes by now.
  if (krcKey.size() != 16) return QCoreApplication::translate("Online", "设置 kugouKrcKey 不是 32 位十六进制（16 字节）");
  if (!exactly(mid, 32, lowerHex)) return QCoreApplication::translate("Online", "设置 kugouMid 不是 32 位小写十六进制");
  if (!exactly(dfid, 24, alphanumeric)) return QCoreApplication::translate("Online", "设置 kugouDfid 不是 24 个字母和数字");
  return {};
}

KugouConfig kugouConfigFromSettings() {
  // The ids stand for this installation, so they are made once and kept.
  if (sKugouMid().get().isEmpty()) sKugouMid().set(QString::fromLatin1(newKugouMid()));
  if (sKugouDfid().get().isEmpty()) sKugouDfid().set(QString::fromLatin1(newKugouDfid()));
  const QByteArray krcHex = sKugouKrcKey().get().toLatin1();
  // A key that is not 32 hex digits reads as no key, which `fault()` names.
  const QByteArray krcKey = exactly(krcHex, 32, hex) ? QByteArray::fromHex(krcHex) : QByteArray();
  // Filled by position, so the order must match the fields of `KugouConfig`. Several neighbours
  // share a type, and swapping them would still compile.
  return {withoutTrailingSlash(sKugouSearchHost().get()), withoutTrailingSlash(sKugouLyricHost().get()),
          withoutTrailingSlash(sKugouAlbumHost().get()),  sKugouSalt().get().toUtf8(),
          krcKey,                                 sKugouMid().get().toLatin1(),
          sKugouDfid().get().toLatin1()};
}

// MD5 gives 16 bytes and `toHex` writes them as 32 lower-case digits, the form `fault` demands of
// `mid`.
QByteArray newKugouMid() {
  return QCryptographicHash::hash(QUuid::createUuid().toByteArray(), QCryptographicHash::Md5).toHex();
}

QByteArray newKugouDfid() {
  QByteArray dfid;
  // `bounded(62)` yields 0 to 61, so each index falls inside the alphabet of 26 + 26 + 10
  // characters.
  for (int i = 0; i < 24; ++i)
    dfid += kAlphanumerics[QRandomGenerator::system()->bounded(int(kAlphanumerics.size()))].toLatin1();
  return dfid;
}

// Trims the hosts again because a configuration need not come from the settings, and `fault` lets
// a trailing slash pass. The paths added later begin with their own slash.
KuGou::KuGou(KugouConfig config, KrcDecode decode) : config_(std::move(config)), decode_(std::move(decode)) {
  config_.searchHost = withoutTrailingSlash(config_.searchHost);
  config_.lyricHost = withoutTrailingSlash(config_.lyricHost);
  config_.albumHost = withoutTrailingSlash(config_.albumHost);
}

Answer KuGou::templateAnswer() { return kugouTemplateAnswer(); }

Answer KuGou::badStatusAnswer(int status, const QVariant& body) { return kugouBadStatusAnswer(status, body); }

Answer KuGou::unreadableAnswer() { return kugouUnreadableAnswer(); }

// The device ids are put into the cookie unescaped. `fault` limits them to letters and digits, so
// a checked id cannot contain a semicolon that would split the cookie.
Headers KuGou::headers() const {
  const QByteArray emptyDigest = QCryptographicHash::hash({}, QCryptographicHash::Md5).toHex();
  return {{"user-agent", kUserAgent},
          {"cookie", "kg_mid=" + config_.mid + "; kg_dfid=" + config_.dfid + "; kg_dfid_collect=" + emptyDigest +
                         "; musicwo17=kugou"}};
}

// Entries b=2 and a=1 with salt S give the text "Sa=1b=2S": sorted by key, with no separator
// between pairs. Values are used in their plain text form, before any URL encoding, and equal keys
// keep their insertion order.
QString KuGou::signature(const Http::Params& entries) const {
  auto items = entries.items();
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QByteArray text = config_.salt;
  for (const auto& [key, value] : items) text += key.toUtf8() + '=' + value.toString().toUtf8();
  text += config_.salt;
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
}

// The parameters are held by value because the coroutine still needs `url` for the log after it
// resumes. Exceptions from the request are not caught here and reach the caller.
QCoro::Task<Answer> KuGou::get(QString url, Http::Params params) {
  auto request = ApiHttpClient::instance().get(url, headers(), std::move(params));
  const Reply reply = co_await std::move(request);
  if (reply.status != 200) co_return badStatusAnswer(reply.status, reply.data);
  const auto answer = kugouAnswerOf200(reply);
  if (!answer) {
    // Logs only the path, which leaves the query with its keywords and access keys out of the log.
    Log::e(QStringLiteral("酷狗回复无法读取：%1").arg(QUrl(url).path()));
    co_return unreadableAnswer();
  }
  co_return *answer;
}

QCoro::Task<Answer> KuGou::searchSong(QString keyword) {
  auto call = searchSong(std::move(keyword), std::nullopt, 4);
  co_return co_await std::move(call);
}

// A missing page means 1 and a missing size 30; given values are passed on unchecked. The short
// overload asks for page 1 with 4 songs.
QCoro::Task<Answer> KuGou::searchSong(QString keyword, std::optional<int> page, std::optional<int> size) {
  Http::Params query{{"keyword", keyword}, {"page", page.value_or(1)}, {"pagesize", size.value_or(30)}};
  auto call = get(config_.searchHost + QStringLiteral("/api/v3/search/song"), std::move(query));
  co_return co_await std::move(call);
}

QCoro::Task<Answer> KuGou::krc(QString hash) {
  Http::Params query{{"keyword", QString()}, {"ver", 1},        {"hash", hash},
                     {"man", "yes"},         {"client", "pc"}, {"timelength", 0}};
  auto searching = get(config_.lyricHost + QStringLiteral("/search"), std::move(query));
  const Answer found = co_await std::move(searching);
  // An error answer from `get` is not tested separately: its data has no "candidates", so this
  // call throws `KugouLyricError` and the download never starts.
  const KugouCandidate first = kugouFirstCandidate(found);
  auto downloading = download(first.id, first.accessKey);
  co_return co_await std::move(downloading);
}

QCoro::Task<Answer> KuGou::download(QString id, QString accessKey) {
  Http::Params query{{"ver", 1},  {"client", "pc"}, {"id", id}, {"accesskey", accessKey},
                     {"fmt", "krc"}, {"charset", "utf8"}};
  auto downloading = get(config_.lyricHost + QStringLiteral("/download"), std::move(query));
  const Answer answer = co_await std::move(downloading);
  // Here too an error answer ends in an exception, since its data has no "content".
  const QString content = kugouLyricContent(answer);
  QString why;
  const auto lyric = decode_(content.toLatin1(), config_.krcKey, &why);
  // Throws when decoding failed, which is what makes the dereference of `lyric` below valid. The
  // reason is the text the decoder left in `why`.
  if (!lyric) failKugouLyric(why);
  // Replaces the data with the decoded lyric alone, so the base64 content is not passed on.
  co_return answer.copy({.data = QVariantMap{{"lyric", *lyric}}});
}

QCoro::Task<Answer> KuGou::albumInfo(QString albumId) {
  // Called once per field, so `clienttime`, `mid` and `uuid` may differ by a millisecond. This
  // `mid` is a time stamp, not the configured device id that goes into the cookie.
  const auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
  Http::Params query{{"type", 1},           {"page", "1"},          {"albumid", albumId},
                     {"timelength", 0},     {"srcappid", 2919},     {"clientver", 20000},
                     {"clienttime", now()}, {"mid", now()},         {"uuid", now()},
                     {"dfid", "-"}};
  // Has to be the last entry added: the signature covers the entries present at this moment and
  // not itself. A value changed afterwards would no longer match it, and the time stamps are
  // signed exactly as they are sent.
  query.add(QStringLiteral("signature"), signature(query));
  auto call = get(config_.albumHost + QStringLiteral("/api/v1/album/info"), std::move(query));
  co_return co_await std::move(call);
}

}  // namespace music_api
