#pragma once

// Loopback HTTPS servers shaped like the Baidu netdisk open API (xpan and
// its OAuth token endpoint, as its public docs describe them) and 123pan's
// web interface (as the drive's Part describes it), for the drive, client
// and wiring tests. Both check what the real services check (tokens,
// credentials) and answer in their shapes; each keeps its requests.
//
//   BaiduFixture baidu;           // HTTPS on 127.0.0.1
//   baidu.useAsHosts();           // the drive's host and credential settings point here
//   baidu.tree["/Music"] = {BaiduFixture::file("/Music/a.mp3", 7)};

#include "support/http_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <map>

namespace lumo::test {

class BaiduFixture {
 public:
  BaiduFixture();

  // Points the Baidu host and credential settings at this server.
  void useAsHosts();

  // A file entry of a folder listing, and a folder entry.
  static QJsonObject file(const QString& path, qint64 fsId, qint64 size = 1000);
  static QJsonObject folder(const QString& path, qint64 fsId);

  // The current tokens; a code or refresh exchange issues the next pair.
  QString code = QStringLiteral("code-4f9a");
  QString clientId = QStringLiteral("baidu-app-id-0123456789abcdef0123");
  QString clientSecret = QStringLiteral("baidu-app-secret-fedcba98765432");
  QString accessToken;
  QString refreshToken;
  qint64 expiresIn = 2592000;
  QString name = QStringLiteral("网盘用户");
  int issued = 0;  // token pairs issued
  // Folder path → entries in name order.
  std::map<QString, QJsonArray> tree;
  // The address a file's "dlink" names (a second server may serve it);
  // default: "/file/<fs_id>" here.
  std::function<QString(qint64 fsId)> dlinkOf;

  HttpFixture server;

 private:
  HttpFixture::Response token(const HttpFixture::Request& r);
  bool authorised(const HttpFixture::Request& r) const;
};

class Pan123Fixture {
 public:
  Pan123Fixture();

  void useAsHost();

  static QJsonObject file(qint64 fileId, const QString& name, const QString& etag, qint64 size = 1000);
  static QJsonObject folder(qint64 fileId, const QString& name);

  QString passport = QStringLiteral("13800000000");
  QString password = QStringLiteral("pa ss&word");
  QString token;
  qint64 expireTime = 0;  // "refresh_token_expire_time" of the next sign-in (seconds since the epoch)
  int signIns = 0;
  // Parent file id → entries, newest first.
  std::map<qint64, QJsonArray> tree;
  // What "DownloadUrl" answers for a download body.
  std::function<QString(const QJsonObject& body)> downloadUrlOf;

  HttpFixture server;

 private:
  bool authorised(const HttpFixture::Request& r) const;
};

}  // namespace lumo::test
