// Scanning a WebDAV drive into its own list: 5,000 audio files in 250
// folders (20 each, under 10 top folders), served by rclone serve webdav on
// 127.0.0.1, walked by the WebDAV service into list 11. The tree is made
// here (distinct bytes per file, so every eTag differs).
//
// Figures:
// - the scan against the same run's bare walk: the same 261 folders read
//   one after the other by a plain QNetworkAccessManager PROPFIND (Basic
//   header sent at once) and counted with QXmlStreamReader, nothing stored.
//   Target: within 2 x of it. The absolute target (<= 3 s) is printed beside
//   it for information (this machine's speed varies with its load).
// - the longest UI-thread stall while the scan runs (a bound: <= 50 ms).
//
//   build/release/bench_cloud_scan      # exit status 1 when a target is missed

#include "database/database_service.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "sources/cloud/webdav_service.h"
#include "sources/plugin_path.h"
#include "support/fixed_documents.h"
#include "support/rclone_peer.h"
#include "support/ui_stall.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <QCoroTask>

#include <cstdio>

namespace {

constexpr int kTop = 10;
constexpr int kFolders = 250;
constexpr int kPerFolder = 20;

void makeTree(lumo::test::RclonePeer& dav) {
  for (int f = 0; f < kFolders; ++f) {
    const QString folder = QStringLiteral("Artist %1/Album %2").arg(f % kTop).arg(f);
    for (int i = 0; i < kPerFolder; ++i)
      dav.write(QStringLiteral("%1/%2 track %3.mp3").arg(folder).arg(i).arg(f),
                QStringLiteral("track %1 of %2").arg(i).arg(f).toUtf8());
  }
}

// The bare walk: every folder read once, depth first, entries counted.
int bareWalk(const lumo::test::RclonePeer& dav) {
  QNetworkAccessManager network;
  const QByteArray auth = "Basic " + (dav.username() + ':' + dav.password()).toUtf8().toBase64();
  int files = 0;
  QStringList pending{QString()};
  while (!pending.isEmpty()) {
    const QString path = pending.takeLast();
    QNetworkRequest request(QUrl(dav.url() + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))));
    request.setRawHeader("Depth", "1");
    request.setRawHeader("Authorization", auth);
    QNetworkReply* reply = network.sendCustomRequest(request, "PROPFIND");
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    QXmlStreamReader xml(reply->readAll());
    QString href;
    bool folder = false;
    bool first = true;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == QLatin1String("href")) href = xml.readElementText();
      if (xml.isStartElement() && xml.name() == QLatin1String("collection")) folder = true;
      if (xml.isEndElement() && xml.name() == QLatin1String("response")) {
        if (!first) {
          if (folder) pending << QUrl::fromPercentEncoding(href.mid(1).toUtf8());
          else ++files;
        }
        first = false;
        folder = false;
      }
    }
    reply->deleteLater();
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(home.filePath(QStringLiteral("Documents"))));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  Shared::init(home.filePath(QStringLiteral("settings.ini")));

  lumo::test::RclonePeer dav;
  makeTree(dav);
  if (!dav.start()) {
    std::printf("cannot start rclone: %s\n", qPrintable(dav.error()));
    return 1;
  }

  QElapsedTimer clock;
  clock.start();
  const int bareFiles = bareWalk(dav);
  const qint64 baselineMs = clock.elapsed();

  WebDavService& service = webdavService();
  bool done = false;
  [](WebDavService& service, QString url, QString user, QString password, bool& done) -> QCoro::Task<> {
    QMap<QString, QString> form{{QStringLiteral("url"), url}, {QStringLiteral("username"), user},
                                {QStringLiteral("password"), password}};
    co_await service.login(form);
    done = true;
  }(service, dav.url(), dav.username(), dav.password(), done);
  bench::longestStall([&] { return !done; });

  scanItemProvider().notifier().reset();
  done = false;
  clock.restart();
  [](WebDavService& service, bool& done) -> QCoro::Task<> {
    co_await service.scanItems(QStringLiteral("/"));
    done = true;
  }(service, done);
  const qint64 stall = bench::longestStall([&] { return !done; });
  const qint64 scanMs = clock.elapsed();

  done = false;
  qsizetype stored = 0;
  [](qsizetype& stored, bool& done) -> QCoro::Task<> {
    const auto rows = co_await Database::instance().selectAudios(QStringLiteral("\"category\" = 11"));
    stored = rows.size();
    done = true;
  }(stored, done);
  bench::longestStall([&] { return !done; });

  const int expected = kFolders * kPerFolder;
  const bool complete = bareFiles == expected && stored == expected && scanItemProvider().read() == expected;
  const double ratio = baselineMs > 0 ? double(scanMs) / double(baselineMs) : 0;
  std::printf("webdav scan %d files: %lld stored, %d counted (bare walk saw %d)  %s\n", expected,
              static_cast<long long>(stored), scanItemProvider().read(), bareFiles, complete ? "complete" : "INCOMPLETE");
  std::printf("webdav scan %8lld ms  baseline %6lld ms  ratio %5.2f  target <= 2.00  %s  (absolute target 3000 ms: %s)\n",
              static_cast<long long>(scanMs), static_cast<long long>(baselineMs), ratio, bench::verdict(ratio <= 2.0),
              scanMs <= 3000 ? "met" : "missed");
  std::printf("webdav scan longest UI stall %3lld ms  target <= 50 ms  %s\n", static_cast<long long>(stall),
              bench::verdict(stall <= 50));
  done = false;
  [](bool& done) -> QCoro::Task<> {
    co_await webdavService().logout();
    done = true;
  }(done);
  bench::longestStall([&] { return !done; });
  return bench::exitStatus(!complete);
}
