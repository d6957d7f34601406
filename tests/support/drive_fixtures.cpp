/*
 * Imitates two cloud drives with JSON routes on local HTTPS servers. Each constructor registers
 * handlers that read the fixture's public members when a request comes, so a test can change
 * tokens, folder trees or link callbacks at any time. A token exchange or sign-in stores the token
 * that the authorised() checks of the other routes then compare, and until one succeeds or the
 * test sets a token, those routes refuse. useAsHosts() and useAsHost() point the program's
 * settings at the server and must run before the code under test connects.
 */
#include "support/drive_fixtures.h"

#include "foundation/storage.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace lumo::test {
namespace {

HttpFixture::Response jsonOf(const QJsonObject& o, int status = 200) {
  return HttpFixture::Response::json(QJsonDocument(o).toJson(QJsonDocument::Compact), status);
}

QString valueOf(const HttpFixture::Request& r, const QString& name) {
  return r.query.queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

// ---- Baidu netdisk ----

BaiduFixture::BaiduFixture() : server(nullptr, HttpFixture::Scheme::https) {
  // The one Baidu route without an access token check, since it is where the token comes from.
  server.route("/oauth/2.0/token", [this](const HttpFixture::Request& r) { return token(r); });
  server.route("/rest/2.0/xpan/nas", [this](const HttpFixture::Request& r) {
    // Failures on the /rest routes keep HTTP status 200 and show only in a nonzero errno, so a
    // client has to read the body.
    if (!authorised(r)) return jsonOf({{"errno", -6}, {"errmsg", "身份验证失败"}, {"request_id", "1"}});
    return jsonOf({{"errno", 0}, {"errmsg", "succ"}, {"baidu_name", name}, {"netdisk_name", "nd"},
                   {"avatar_url", "https://example.invalid/a.jpg"}, {"vip_type", 0}, {"uk", 2082810368},
                   {"request_id", "2"}});
  });
  server.route("/rest/2.0/xpan/file", [this](const HttpFixture::Request& r) {
    if (!authorised(r)) return jsonOf({{"errno", -6}, {"errmsg", "身份验证失败"}, {"request_id", "1"}});
    // An unknown folder is an error here, while a folder stored with no entries gives errno 0 and
    // an empty list.
    const auto it = tree.find(valueOf(r, "dir"));
    if (it == tree.end()) return jsonOf({{"errno", -9}, {"errmsg", "文件或目录不存在"}, {"request_id", "3"}});
    const int start = r.query.hasQueryItem("start") ? valueOf(r, "start").toInt() : 0;
    const int limit = r.query.hasQueryItem("limit") ? valueOf(r, "limit").toInt() : 1000;
    QJsonArray page;
    // start is an offset in entries, not a page number: with 5 entries, start=2 and limit=2 return
    // indexes 2 and 3. A start past the end gives an empty page.
    for (int i = start; i < it->second.size() && i < start + limit; ++i) page.append(it->second.at(i));
    return jsonOf({{"errno", 0}, {"guid_info", ""}, {"list", page}, {"request_id", "4"}, {"guid", 0}});
  });
  server.route("/rest/2.0/xpan/multimedia", [this](const HttpFixture::Request& r) {
    if (!authorised(r)) return jsonOf({{"errno", -6}, {"errmsg", "身份验证失败"}, {"request_id", "1"}});
    QString ids = valueOf(r, "fsids");
    // The ids arrive as a JSON array in text form: "[7]" becomes 7. Only a single id works, as
    // "[7,8]" does not parse as a number and gives 0.
    const qint64 id = ids.remove('[').remove(']').toLongLong();
    // Both %1 marks take the id, so file 7 gets "/file/7?fid=7&dstime=1". This constructor adds no
    // route for that path.
    const QString link = dlinkOf ? dlinkOf(id) : server.url(QStringLiteral("/file/%1?fid=%1&dstime=1").arg(id));
    return jsonOf({{"errno", 0}, {"errmsg", "succ"},
                   {"list", QJsonArray{QJsonObject{{"fs_id", id}, {"dlink", link}, {"filename", "x"}}}}});
  });
}

void BaiduFixture::useAsHosts() {
  sBaiduOAuthHost().set(server.url());
  sBaiduApiHost().set(server.url());
  // token() compares requests with these same two members, so the settings have to match them or
  // each exchange is refused.
  sBaiduClientId().set(clientId);
  sBaiduClientSecret().set(clientSecret);
}

// The display name is the part after the last slash: "/Music/a.mp3" gives "a.mp3".
QJsonObject BaiduFixture::file(const QString& path, qint64 fsId, qint64 size) {
  return {{"category", 2}, {"fs_id", fsId}, {"isdir", 0}, {"local_ctime", 1700000000}, {"path", path},
          {"server_filename", path.section('/', -1)}, {"size", size}, {"md5", "0f"}};
}

QJsonObject BaiduFixture::folder(const QString& path, qint64 fsId) {
  return {{"category", 6}, {"fs_id", fsId}, {"isdir", 1}, {"path", path},
          {"server_filename", path.section('/', -1)}, {"size", 0}};
}

// The empty check keeps a request without a token from matching before the first token is issued.
bool BaiduFixture::authorised(const HttpFixture::Request& r) const {
  return !accessToken.isEmpty() && valueOf(r, "access_token") == accessToken;
}

// Handles both grants, and both need the right client id and secret. A code stays valid after use,
// whereas a refresh token is replaced on success and dropped on failure, even when only the client
// credentials were wrong; after that a code exchange is needed to get a new pair.
HttpFixture::Response BaiduFixture::token(const HttpFixture::Request& r) {
  const QString grant = valueOf(r, "grant_type");
  const bool app = valueOf(r, "client_id") == clientId && valueOf(r, "client_secret") == clientSecret;
  bool granted = false;
  if (grant == "authorization_code")
    granted = app && valueOf(r, "code") == code && valueOf(r, "redirect_uri") == "oob";
  else if (grant == "refresh_token")
    granted = app && !refreshToken.isEmpty() && valueOf(r, "refresh_token") == refreshToken;
  if (!granted) {
    // A refresh token is good for one use: a failed one is gone as well.
    if (grant == "refresh_token") refreshToken.clear();
    return jsonOf({{"error", "invalid_grant"}, {"error_description", "Invalid refresh token"}}, 400);
  }
  ++issued;
  // The counter makes each pair distinct: the first grant gives at-1.secret and rt-1.secret, the
  // second at-2.secret and rt-2.secret, and the first pair is then refused.
  accessToken = QStringLiteral("at-%1.secret").arg(issued);
  refreshToken = QStringLiteral("rt-%1.secret").arg(issued);
  return jsonOf({{"expires_in", expiresIn}, {"refresh_token", refreshToken}, {"access_token", accessToken},
                 {"session_secret", ""}, {"session_key", ""}, {"scope", "basic netdisk"}});
}

// ---- 123pan ----

Pan123Fixture::Pan123Fixture() : server(nullptr, HttpFixture::Scheme::https) {
  server.route("/b/api/user/sign_in", [this](const HttpFixture::Request& r) {
    const QJsonObject b = QJsonDocument::fromJson(r.body).object();
    if (b.value("passport").toString() != passport || b.value("password").toString() != password)
      return jsonOf({{"code", 5113}, {"message", "账号或密码错误"}});
    ++signIns;
    // A new sign-in replaces the token, so requests that still carry the earlier one get 401.
    token = QStringLiteral("pan-token-%1.secret").arg(signIns);
    // Sign-in reports success as code 200, while the list and download routes use code 0.
    return jsonOf({{"code", 200}, {"message", "success"},
                   {"data", QJsonObject{{"token", token}, {"expire", "2030-01-01T00:00:00+08:00"},
                                        {"refresh_token_expire_time", expireTime}}}});
  });
  server.route("/b/api/file/list/new", [this](const HttpFixture::Request& r) {
    if (!authorised(r)) return jsonOf({{"code", 401}, {"message", "token is expired"}}, 401);
    const qint64 parent = valueOf(r, "parentFileId").toLongLong();
    const auto it = tree.find(parent);
    // An unknown parent id is answered as an empty folder, not as an error as in the Baidu
    // listing.
    const QJsonArray all = it == tree.end() ? QJsonArray{} : it->second;
    const int page = r.query.hasQueryItem("page") ? valueOf(r, "page").toInt() : 1;
    const int limit = valueOf(r, "limit").toInt();
    QJsonArray slice;
    // Pages count from 1: page=2 with limit=2 returns indexes 2 and 3. Without a limit the value
    // is 0 and the slice is empty.
    for (int i = (page - 1) * limit; i < all.size() && i < page * limit; ++i) slice.append(all.at(i));
    return jsonOf({{"code", 0}, {"message", "ok"},
                   {"data", QJsonObject{{"Next", "-1"}, {"Len", slice.size()}, {"InfoList", slice}}}});
  });
  server.route("/a/api/file/download_info", [this](const HttpFixture::Request& r) {
    if (!authorised(r)) return jsonOf({{"code", 401}, {"message", "token is expired"}}, 401);
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    // Without a callback the answer still reports success, but with an empty link.
    const QString link = downloadUrlOf ? downloadUrlOf(body) : QString();
    return jsonOf({{"code", 0}, {"message", "ok"}, {"data", QJsonObject{{"DownloadUrl", link}}}});
  });
}

void Pan123Fixture::useAsHost() { sPan123Host().set(server.url()); }

QJsonObject Pan123Fixture::file(qint64 fileId, const QString& name, const QString& etag, qint64 size) {
  return {{"FileId", fileId}, {"FileName", name}, {"Type", 0}, {"Size", size}, {"Etag", etag},
          {"S3KeyFlag", QStringLiteral("1-0")}, {"Status", 2}, {"ParentFileId", 0}, {"Category", 2}};
}

// Type 1 marks a folder and 0 a file; size and etag stay empty for folders.
QJsonObject Pan123Fixture::folder(qint64 fileId, const QString& name) {
  return {{"FileId", fileId}, {"FileName", name}, {"Type", 1}, {"Size", 0}, {"Etag", ""},
          {"S3KeyFlag", ""}, {"Status", 0}, {"ParentFileId", 0}, {"Category", 0}};
}

// The token must come in the Authorization header, not in the query as for Baidu.
bool Pan123Fixture::authorised(const HttpFixture::Request& r) const {
  return !token.isEmpty() && r.header("authorization") == "Bearer " + token.toUtf8();
}

}  // namespace lumo::test
