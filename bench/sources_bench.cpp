// Listing a media server's whole library through the source service: 10,000
// songs from the loopback Subsonic server (20 pages of 500), for Subsonic and
// Navidrome. Targets: the whole listing in <= 2 s, the UI thread never
// blocked for more than 50 ms while it runs (the server runs on its own
// thread, so its work is not counted).
//
//   build/release/sources_bench      # exit status 1 when a target is missed

#include "common/utils/storage.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"
#include "platform/key_store.h"
#include "services/plugin_service.h"
#include "services/source/navidrome_service.h"
#include "services/source/subsonic_service.h"
#include "support/subsonic_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <memory>

namespace {

struct Result {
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

  // The UI thread's responsiveness: a 5 ms tick that records the longest gap.
  Result r;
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
  const bool ok = r.tracks == songs && r.elapsedMs <= 2000 && r.longestStallMs <= 50;
  std::printf("%-10s %6lld tracks in %5lld ms (target <= 2000), longest UI stall %3lld ms (target <= 50)  %s\n", name,
              static_cast<long long>(r.tracks), static_cast<long long>(r.elapsedMs),
              static_cast<long long>(r.longestStallMs), ok ? "ok" : "MISSED");
  return ok;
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
