// Listing a media server's whole library through the source service: 10,000
// songs from the loopback Subsonic server (20 pages of 500), for Subsonic and
// Navidrome. The listing is set against the same run's bare client: the same
// pages fetched one after the other with a plain QNetworkAccessManager and
// parsed with QJsonDocument, nothing mapped. Targets: within 1.5 x of it;
// the UI thread never blocked for more than 50 ms while it runs (a bound: a
// stall has no baseline). The server runs on its own thread, so its work is
// not counted. (Earlier absolute target, for information: <= 2 s.)
//
//   build/release/bench_sources      # exit status 1 when a target is missed

#include "foundation/storage.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"
#include "platform/key_store.h"
#include "sources/plugin_service.h"
#include "sources/media_server/subsonic_family_service.h"
#include "api/subsonic/subsonic_request.h"
#include "support/subsonic_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Result {
  qint64 baselineMs = 0;
  qint64 elapsedMs = 0;
  qint64 longestStallMs = 0;
  qsizetype tracks = 0;
};

// The server lives on its own thread, like a real one on another machine.
class ServerThread {
 public:
  ServerThread(lumo::test::SubsonicFixture::Flavour flavour, int songs) {
    thread_.start();
    anchor_.moveToThread(&thread_);
    QMetaObject::invokeMethod(&anchor_, [&] {
      server_ = new lumo::test::SubsonicFixture(flavour);
      server_->setAccount(QStringLiteral("bench"), QStringLiteral("bench"));
      server_->addGeneratedSongs(songs);
      url_ = server_->url();
    }, Qt::BlockingQueuedConnection);
  }
  ~ServerThread() {
    QMetaObject::invokeMethod(&anchor_, [&] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  QString url() const { return url_; }

 private:
  QThread thread_;
  QObject anchor_;
  lumo::test::SubsonicFixture* server_ = nullptr;
  QString url_;
};

template <typename Service>
Result measure(Service& service, lumo::test::SubsonicFixture::Flavour flavour, int songs) {
  ServerThread server(flavour, songs);
  QCoro::waitFor(service.login({{QStringLiteral("url"), server.url()},
                                {QStringLiteral("username"), QStringLiteral("bench")},
                                {QStringLiteral("password"), QStringLiteral("bench")}}));

  Result r;
  {
    // The bare client: every page of songs, one request after the other.
    const auto credentials = subsonic::makeCredentials(server.url(), QStringLiteral("bench"), QStringLiteral("bench"));
    QNetworkAccessManager http;
    std::vector<QJsonDocument> pages;
    QElapsedTimer clock;
    clock.start();
    for (int offset = 0;; offset += 500) {
      const QString extra = QStringLiteral("&query=&artistCount=0&artistOffset=0&albumCount=0&albumOffset=0"
                                           "&songCount=500&songOffset=%1").arg(offset);
      QNetworkReply* reply = http.get(QNetworkRequest(QUrl(subsonic::requestUrl(credentials, QStringLiteral("search3"), extra))));
      QEventLoop loop;
      QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
      loop.exec();
      pages.push_back(QJsonDocument::fromJson(reply->readAll()));
      reply->deleteLater();
      const QJsonArray songsOnPage = pages.back().object().value(QStringLiteral("subsonic-response")).toObject()
                                         .value(QStringLiteral("searchResult3")).toObject()
                                         .value(QStringLiteral("song")).toArray();
      if (songsOnPage.size() < 500) break;
    }
    r.baselineMs = clock.elapsed();
  }

  // The UI thread's responsiveness: a 5 ms tick that records the longest gap.
  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    r.longestStallMs = std::max(r.longestStallMs, sinceTick.restart());
  });

  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  tick.start();
  const QList<Audio> tracks = QCoro::waitFor(service.audios(MusicType::all));
  tick.stop();
  r.longestStallMs = std::max(r.longestStallMs, sinceTick.elapsed());
  r.elapsedMs = clock.elapsed();
  r.tracks = tracks.size();
  QCoro::waitFor(service.logout());
  return r;
}

bool report(const char* name, const Result& r, int songs) {
  const double ratio = r.baselineMs > 0 ? double(r.elapsedMs) / double(r.baselineMs) : 0;
  const bool listed = r.tracks == songs && ratio <= 1.5;
  const bool smooth = r.longestStallMs <= 50;
  std::printf("%-10s %6lld tracks in %5lld ms  baseline %5lld ms  ratio %5.2f  target <= 1.50  %s\n", name,
              static_cast<long long>(r.tracks), static_cast<long long>(r.elapsedMs),
              static_cast<long long>(r.baselineMs), ratio, listed ? "met" : "MISSED");
  std::printf("%-10s longest UI stall %3lld ms  target <= 50 ms  %s\n", name, static_cast<long long>(r.longestStallMs),
              smooth ? "met" : "MISSED");
  return listed && smooth;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(home.filePath(QStringLiteral("Documents"))));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  Shared::init(home.filePath(QStringLiteral("settings.ini")));

  constexpr int songs = 10'000;
  bool ok = true;
  ok &= report("Subsonic", measure(subsonicService(), lumo::test::SubsonicFixture::Flavour::subsonic, songs), songs);
  ok &= report("Navidrome", measure(navidromeService(), lumo::test::SubsonicFixture::Flavour::navidrome, songs), songs);
  return ok ? 0 : 1;
}
