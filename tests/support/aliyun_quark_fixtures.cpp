/*
 * Two in-process drive servers answer from plain public fields that a test fills and changes. Each
 * constructor registers handlers that read those fields when a request arrives, so a change made
 * between two requests shows in the next answer. In both, a listing pages through `tree`, a link
 * request turns an id into a URL, and the fallback serves the bytes held in `contents`. The Aliyun
 * side also has token state: a successful grant replaces the accepted pair, and its API routes
 * compare the bearer header with the current one.
 */
#include "support/aliyun_quark_fixtures.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace lumo::test {
namespace {

// A body that isn't a JSON object yields an empty object, so its fields read as empty or default
// values and the handlers need no parse check.
QJsonObject bodyOf(const HttpFixture::Request& r) { return QJsonDocument::fromJson(r.body).object(); }
HttpFixture::Response json(const QJsonObject& o, int status = 200) {
  return HttpFixture::Response::json(QJsonDocument(o).toJson(QJsonDocument::Compact), status);
}
HttpFixture::Response apiError(int status, const QString& code, const QString& message) {
  return json(QJsonObject{{"code", code}, {"message", message}}, status);
}

}  // namespace

// The handlers capture `this`, so the fixture must stay at one address for as long as its server
// can answer.
AliyunFixture::AliyunFixture() {
  server.route("/oauth/access_token", [this](const HttpFixture::Request& r) {
    const QJsonObject b = bodyOf(r);
    if (b.value("client_id").toString() != clientId || b.value("client_secret").toString() != clientSecret)
      return apiError(400, "InvalidClient", "client is invalid");
    const QString grant = b.value("grant_type").toString();
    // A successful grant replaces `refreshToken`, so a refresh token works once; `code` is left
    // alone and can be exchanged again.
    const bool good = (grant == "authorization_code" && b.value("code").toString() == code) ||
                      (grant == "refresh_token" && b.value("refresh_token").toString() == refreshToken);
    if (!good) return apiError(400, "InvalidParameter.Code", "code or refresh token is invalid");
    // A refused request never gets here and leaves the tokens as they were. `issued` starts at 1,
    // so the first grant hands out access-2 and refresh-2.
    ++issued;
    accessToken = QStringLiteral("access-%1").arg(issued);
    refreshToken = QStringLiteral("refresh-%1").arg(issued);
    auto answer = json(QJsonObject{{"token_type", "Bearer"},
                                   {"access_token", accessToken},
                                   {"refresh_token", refreshToken},
                                   {"expires_in", expiresIn}});
    // The pair has already been replaced when the delay begins, so a second refresh that still
    // sends the old token gets a 400 instead of sharing this answer.
    if (grant == "refresh_token") answer.delayMs = refreshDelayMs;
    // Must follow the building of the answer: the client is told access-2 while the server now
    // expects access-2-refused. A later refresh sets both sides to access-3, which works.
    if (grant == "authorization_code" && staleCodeToken) accessToken += QStringLiteral("-refused");
    return answer;
  });
  // Copied into each handler below, as this local is gone once the constructor returns.
  auto authorized = [this](const HttpFixture::Request& r) {
    return r.header("authorization") == ("Bearer " + accessToken).toUtf8();
  };
  server.route("/adrive/v1.0/user/getDriveInfo", [this, authorized](const HttpFixture::Request& r) {
    if (!authorized(r)) return apiError(401, "AccessTokenInvalid", "AccessToken is invalid. ErrValidateTokenFailed");
    return json(QJsonObject{{"user_id", "u1"},
                            {"name", driveName},
                            {"avatar", "https://127.0.0.1:1/a.png"},
                            {"default_drive_id", driveId},
                            {"resource_drive_id", "drive-2"}});
  });
  server.route("/adrive/v1.0/openFile/list", [this, authorized](const HttpFixture::Request& r) {
    if (!authorized(r)) return apiError(401, "AccessTokenInvalid", "AccessToken is invalid. ErrValidateTokenFailed");
    const QJsonObject b = bodyOf(r);
    if (b.value("drive_id").toString() != driveId) return apiError(404, "NotFound.Drive", "drive not found");
    const QList<QJsonObject> entries = tree.value(b.value("parent_file_id").toString());
    // The marker is the offset of the next entry as decimal text; without one, listing starts at
    // 0. With 5 entries and a limit of 2 the markers go "2", "4", then empty, which ends the
    // listing. An unknown parent gives an empty list, not an error.
    const int start = b.value("marker").isString() ? b.value("marker").toString().toInt() : 0;
    const int limit = b.value("limit").toInt(50);
    QJsonArray items;
    for (int i = start; i < entries.size() && i < start + limit; ++i) items.append(entries[i]);
    const QString next = start + limit < entries.size() ? QString::number(start + limit) : QString();
    return json(QJsonObject{{"items", items}, {"next_marker", next}});
  });
  server.route("/adrive/v1.0/openFile/get", [this, authorized](const HttpFixture::Request& r) {
    if (!authorized(r)) return apiError(401, "AccessTokenInvalid", "AccessToken is invalid. ErrValidateTokenFailed");
    const QString id = bodyOf(r).value("file_id").toString();
    // Searches all folders in hash order, so file ids must be unique across the tree for the
    // result to be predictable.
    for (const auto& entries : tree)
      for (const QJsonObject& e : entries)
        if (e.value("file_id").toString() == id) return json(e);
    return apiError(404, "NotFound.File", "The resource file cannot be found. file not exist");
  });
  server.route("/adrive/v1.0/openFile/getDownloadUrl", [this, authorized](const HttpFixture::Request& r) {
    if (!authorized(r)) return apiError(401, "AccessTokenInvalid", "AccessToken is invalid. ErrValidateTokenFailed");
    const QString id = bodyOf(r).value("file_id").toString();
    // Looks at `contents`, not `tree`: an entry that was only added to a folder can be listed but
    // has no link.
    if (!contents.contains(id)) return apiError(404, "NotFound.File", "The resource file cannot be found.");
    const QString base = downloadBase.isEmpty() ? server.url() : downloadBase;
    return json(QJsonObject{{"url", base + "/download/" + id},
                            {"expiration", QDateTime::currentDateTimeUtc().addSecs(900).toString(Qt::ISODateWithMs)},
                            {"method", "GET"}});
  });
  server.fallback([this](const HttpFixture::Request& r) {
    if (r.path.startsWith("/download/")) {
      const QString id = r.path.mid(QStringLiteral("/download/").size());
      // Testing for the key lets an empty file go out as a normal answer rather than a 404.
      if (contents.contains(id)) return HttpFixture::Response::bytes(contents.value(id), "audio/wav");
    }
    return HttpFixture::Response::error(404);
  });
}

int AliyunFixture::refreshes() const {
  int n = 0;
  // Counts recorded requests, so refused refreshes are included, unlike in `issued`.
  for (const auto& r : server.requestsTo("/oauth/access_token"))
    if (QJsonDocument::fromJson(r.body).object().value("grant_type").toString() == "refresh_token") ++n;
  return n;
}

QJsonObject AliyunFixture::file(const QString& id, const QString& name, const QString& parent,
                                const QString& contentHash, qint64 size) {
  // The drive id is fixed here and does not follow a changed `driveId`.
  QJsonObject o{{"drive_id", "drive-1"},
                {"file_id", id},
                {"parent_file_id", parent},
                {"name", name},
                {"size", size},
                {"file_extension", name.section('.', -1)},
                {"category", "audio"},
                {"type", "file"},
                {"mime_type", "audio/x-wav"},
                {"created_at", "2024-05-01T10:00:00.000Z"},
                {"updated_at", "2024-05-01T10:00:00.000Z"},
                {"starred", false},
                {"play_cursor", "12.3456"}};
  if (!contentHash.isEmpty()) o.insert("content_hash", contentHash);
  return o;
}

QJsonObject AliyunFixture::folder(const QString& id, const QString& name, const QString& parent) {
  return QJsonObject{{"drive_id", "drive-1"}, {"file_id", id}, {"parent_file_id", parent}, {"name", name},
                     {"type", "folder"},      {"created_at", "2024-05-01T10:00:00.000Z"},
                     {"updated_at", "2024-05-01T10:00:00.000Z"}, {"starred", false}};
}

// Appends without looking for duplicates; the order of calls is the order of the listing.
void AliyunFixture::add(const QJsonObject& entry) { tree[entry.value("parent_file_id").toString()].append(entry); }

QuarkFixture::QuarkFixture() {
  // The whole header must match, including the order and spacing of the cookies.
  auto accepted = [this](const HttpFixture::Request& r) { return r.header("cookie") == cookie.toUtf8(); };
  server.route("/account/info", [this, accepted](const HttpFixture::Request& r) {
    // A refused cookie still gets a 200 here; only the empty "data" shows that nobody is signed
    // in. The drive routes below answer 401 instead.
    if (!accepted(r)) return json(QJsonObject{{"success", true}, {"code", "OK"}, {"data", QJsonObject{}}});
    return json(QJsonObject{{"success", true},
                            {"code", "OK"},
                            {"data", QJsonObject{{"nickname", nickname}, {"mobilekps", "kps-secret"}}}});
  });
  server.route("/1/clouddrive/file", [this, accepted](const HttpFixture::Request& r) {
    if (!accepted(r)) return json(QJsonObject{{"status", 401}, {"code", 31001}, {"message", "require login"}}, 401);
    const QList<QJsonObject> entries = tree.value(r.query.queryItemValue("pdir_fid"));
    const int size = r.query.queryItemValue("_size").toInt();
    const int page = r.query.queryItemValue("_page").toInt();
    QJsonArray list;
    // Pages count from 1: with 5 entries and a size of 2, page 3 holds only index 4. The `i >= 0`
    // test turns a missing "_page", read as 0, into an empty list instead of a negative index.
    for (int i = (page - 1) * size; i >= 0 && i < entries.size() && i < page * size; ++i) list.append(entries[i]);
    return json(QJsonObject{{"status", 200},
                            {"data", QJsonObject{{"list", list}}},
                            {"metadata", QJsonObject{{"_total", entries.size()}, {"_page", page}}}});
  });
  server.route("/1/clouddrive/file/download", [this, accepted](const HttpFixture::Request& r) {
    if (!accepted(r)) return json(QJsonObject{{"status", 401}, {"code", 31001}, {"message", "require login"}}, 401);
    QJsonArray data;
    // Links are made for unknown ids too, in the order asked; the 404 comes only when such a link
    // is fetched.
    for (const QJsonValue& fid : QJsonDocument::fromJson(r.body).object().value("fids").toArray()) {
      const QString base = downloadBase.isEmpty() ? server.url() : downloadBase;
      data.append(QJsonObject{{"fid", fid}, {"download_url", base + "/file/" + fid.toString()}});
    }
    return json(QJsonObject{{"status", 200}, {"data", data}});
  });
  server.fallback([this](const HttpFixture::Request& r) {
    if (r.path.startsWith("/file/")) {
      const QString fid = r.path.mid(6);
      if (contents.contains(fid)) return HttpFixture::Response::bytes(contents.value(fid), "audio/wav");
    }
    return HttpFixture::Response::error(404);
  });
}

// Entries carry no parent id, so a test puts them straight into `tree` under the folder's fid.
QJsonObject QuarkFixture::file(const QString& fid, const QString& name, qint64 size) {
  return QJsonObject{{"fid", fid}, {"file_name", name}, {"dir", false}, {"size", size},
                     {"big_thumbnail", "https://127.0.0.1:1/" + fid + ".jpg"}};
}

QJsonObject QuarkFixture::folder(const QString& fid, const QString& name) {
  return QJsonObject{{"fid", fid}, {"file_name", name}, {"dir", true}, {"size", 0}};
}

}  // namespace lumo::test
