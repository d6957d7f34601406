#pragma once

// Loopback HTTPS servers shaped like two cloud drives, for the API, service
// and wiring tests:
//
// - AliyunFixture: the Aliyun drive open API (OAuth access-token endpoint,
//   getDriveInfo, openFile/list paged by marker, openFile/get,
//   openFile/getDownloadUrl) with its JSON shapes, its 401 for a stale
//   bearer token and its {"code","message"} error bodies; files are served
//   from "/download/<file id>".
// - QuarkFixture: the Quark web host (account info) and API host (folder
//   listing paged by "_page", download link), one server for both; the
//   cookie decides; files are served from "/file/<fid>".
//
// Both record every request (`server.requests()`).

#include "support/http_fixture.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace lumo::test {

class AliyunFixture {
 public:
  AliyunFixture();

  // A FileInfo as the open API lists it; an empty hash leaves "content_hash" out.
  static QJsonObject file(const QString& id, const QString& name, const QString& parent,
                          const QString& contentHash = {}, qint64 size = 1000);
  static QJsonObject folder(const QString& id, const QString& name, const QString& parent);
  void add(const QJsonObject& entry);  // under its "parent_file_id"

  HttpFixture server{nullptr, HttpFixture::Scheme::https};
  QString clientId = QStringLiteral("0123456789abcdef0123456789abcdef");
  QString clientSecret = QStringLiteral("fedcba9876543210fedcba9876543210");
  QString code = QStringLiteral("auth-code-1");
  QString driveName = QStringLiteral("云盘用户");
  QString driveId = QStringLiteral("drive-1");
  qint64 expiresIn = 2592000;
  // The tokens the server accepts now; each refresh makes the next pair.
  QString accessToken = QStringLiteral("access-1");
  QString refreshToken = QStringLiteral("refresh-1");
  int issued = 1;
  // The code grant answers an access token the API then refuses (401), as
  // one that ran out at once would be.
  bool staleCodeToken = false;
  // Refresh answers wait this long (to let callers meet one refresh).
  int refreshDelayMs = 0;
  QHash<QString, QList<QJsonObject>> tree;  // parent file id -> entries
  QHash<QString, QByteArray> contents;      // file id -> bytes
  // Where download links point (this server unless set).
  QString downloadBase;

  // Makes the current access token stale: the next command gets a 401.
  void expireAccess() { accessToken = QStringLiteral("access-%1").arg(issued) + QStringLiteral("-stale-now"); }

  int refreshes() const;
};

class QuarkFixture {
 public:
  QuarkFixture();

  static QJsonObject file(const QString& fid, const QString& name, qint64 size = 1000);
  static QJsonObject folder(const QString& fid, const QString& name);

  HttpFixture server{nullptr, HttpFixture::Scheme::https};
  QString cookie = QStringLiteral("__puus=p1; __pus=s1");
  QString nickname = QStringLiteral("夸克用户");
  QHash<QString, QList<QJsonObject>> tree;  // pdir_fid -> entries
  QHash<QString, QByteArray> contents;      // fid -> bytes
  // Where download links point (this server unless set).
  QString downloadBase;
};

}  // namespace lumo::test
