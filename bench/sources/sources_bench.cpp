// Listing a media server's whole library through the source service: 10,000
// songs from the loopback Subsonic server (20 pages of 500), for Subsonic and
// Navidrome. The listing is set against the same run's bare client: the same
// pages fetched one after the other with a plain QNetworkAccessManager and
// parsed with QJsonDocument, nothing mapped. Targets: within 1.5 x of it;
// the UI thread never blocked for more than 50 ms while it runs (a bound: a
// stall has no baseline). The server runs on its own thread, so its work is
// not counted. (Earlier absolute target, for information: <= 2 s.)
//
// Emby and Jellyfin, from the loopback MediaBrowser server (500 tracks, one
// answer): how long after the reply has finished the records of that
// 500-item answer are in the UI thread's hands (target <= 50 ms), set against
// the bare client's own work after the same reply (QJsonDocument parse, the
// items taken out, nothing mapped); the UI thread's longest stall while the
// answer comes and is turned into records (<= 50 ms), set against the same
// timer over an idle loop of the same length; and the requests each view
// start sends (all tracks, search, albums, artists, genres, playlists):
// one per server, as the bare client sends one.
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
#include "sources/media_server/media_browser_service.h"
#include "support/media_browser_fixture.h"
#include "support/ui_stall.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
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

#include <algorithm>
#include <cstdio>
#include <functional>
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
              static_cast<long long>(r.baselineMs), ratio, bench::verdict(listed));
  std::printf("%-10s longest UI stall %3lld ms  target <= 50 ms  %s\n", name, static_cast<long long>(r.longestStallMs),
              bench::verdict(smooth));
  return listed && smooth;
}


// --- Emby and Jellyfin -------------------------------------------------------

using lumo::test::MediaBrowserFixture;

constexpr int kAnswerItems = 500;
constexpr int kRounds = 15;

class MediaBrowserServerThread {
 public:
  explicit MediaBrowserServerThread(MediaBrowserFixture::Flavour flavour) {
    thread_.start();
    anchor_.moveToThread(&thread_);
    onServer([&] {
      server_ = new MediaBrowserFixture(flavour);
      server_->setAccount(QStringLiteral("bench"), QStringLiteral("bench"));
      server_->addGeneratedTracks(kAnswerItems);
      url_ = server_->url();
    });
  }
  ~MediaBrowserServerThread() {
    onServer([&] { delete server_; });
    thread_.quit();
    thread_.wait();
  }
  QString url() const { return url_; }
  qsizetype listRequestCount() {
    qsizetype n = 0;
    onServer([&] { n = server_->listRequests().size(); });
    return n;
  }
  QString userId() {
    QString id;
    onServer([&] { id = server_->userId(); });
    return id;
  }
  QByteArray tokenHeader() {
    QByteArray name;
    onServer([&] { name = server_->tokenHeader(); });
    return name;
  }
  QString token() {
    QString t;
    onServer([&] { t = server_->token(); });
    return t;
  }

 private:
  void onServer(const std::function<void()>& work) {
    QMetaObject::invokeMethod(&anchor_, work, Qt::BlockingQueuedConnection);
  }

  QThread thread_;
  QObject anchor_;
  MediaBrowserFixture* server_ = nullptr;
  QString url_;
};

// When the last network reply on the UI thread emitted finished: every reply
// announces itself by the queued calls its transport thread posts to it, so an
// application-wide filter hooks each one before it can finish.
class ReplyWatch : public QObject {
 public:
  ReplyWatch() {
    clock_.start();
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~ReplyWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  qint64 now() const { return clock_.nsecsElapsed(); }
  qint64 lastFinishedNs() const { return lastFinished_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) {
      if (auto* reply = qobject_cast<QNetworkReply*>(watched); reply && !hooked_.contains(reply)) {
        hooked_.append(reply);
        connect(reply, &QNetworkReply::finished, this, [this] { lastFinished_ = now(); });
        connect(reply, &QObject::destroyed, this, [this, reply] { hooked_.removeAll(reply); });
      }
    }
    return false;
  }

 private:
  QElapsedTimer clock_;
  qint64 lastFinished_ = -1;
  QList<QObject*> hooked_;
};

qint64 median(std::vector<qint64> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct MediaBrowserResult {
  qint64 recordsNs = 0;       // reply finished -> records in hand (median)
  qint64 bareNs = 0;          // reply finished -> bare items in hand (median)
  qint64 stallMs = 0;         // longest UI stall while listing (worst round)
  qint64 idleStallMs = 0;     // the same timer over an idle loop as long
  qsizetype tracks = 0;
  bool hooked = true;         // every round saw its reply finish
  std::vector<std::pair<const char*, qsizetype>> requestsPerStart;
};

template <typename Service>
MediaBrowserResult measureMediaBrowser(Service& service, MediaBrowserFixture::Flavour flavour) {
  MediaBrowserServerThread server(flavour);
  QCoro::waitFor(service.login({{QStringLiteral("url"), server.url()},
                                {QStringLiteral("username"), QStringLiteral("bench")},
                                {QStringLiteral("password"), QStringLiteral("bench")}}));
  MediaBrowserResult r;
  ReplyWatch watch;

  // The bare client: the same listing the service asks for, one GET, parsed.
  const QString userId = server.userId();
  QNetworkRequest bareRequest(QUrl(server.url() + QStringLiteral("/Users/") + userId +
                                   QStringLiteral("/Items?IncludeItemTypes=Audio&SortOrder=Ascending"
                                                  "&Recursive=true&Limit=500")));
  bareRequest.setRawHeader(server.tokenHeader(), server.token().toUtf8());
  QNetworkAccessManager http;
  std::vector<qint64> bare;
  std::vector<qint64> ours;
  for (int round = 0; round < kRounds; ++round) {
    {
      QNetworkReply* reply = http.get(bareRequest);
      QEventLoop loop;
      qint64 finishedAt = 0;
      QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        finishedAt = watch.now();
        loop.quit();
      });
      loop.exec();
      const QJsonArray items = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("Items")).toArray();
      bare.push_back(watch.now() - finishedAt);
      reply->deleteLater();
      if (items.size() != kAnswerItems) r.hooked = false;
    }
    std::optional<QList<Audio>> tracks;
    qint64 inHand = 0;
    auto listing = [&]() -> QCoro::Task<> {
      auto asking = service.audios(MusicType::all);
      tracks = co_await std::move(asking);
      inHand = watch.now();
    };
    const qint64 before = watch.now();
    auto task = listing();
    const qint64 stall = bench::longestStall([&] { return !tracks.has_value(); });
    r.stallMs = std::max(r.stallMs, stall);
    QCoro::waitFor(std::move(task));
    if (watch.lastFinishedNs() < before) r.hooked = false;
    ours.push_back(inHand - watch.lastFinishedNs());
    r.tracks = tracks->size();
    // The same timer over an idle loop as long as this listing took.
    const qint64 length = (inHand - before) / 1'000'000 + 1;
    QElapsedTimer idle;
    idle.start();
    r.idleStallMs = std::max(r.idleStallMs, bench::longestStall([&] { return idle.elapsed() < length; }));
  }
  r.recordsNs = median(ours);
  r.bareNs = median(bare);

  // Requests per view start.
  const auto count = [&](const char* view, auto start) {
    const qsizetype before = server.listRequestCount();
    start();
    r.requestsPerStart.emplace_back(view, server.listRequestCount() - before);
  };
  count("all tracks", [&] { QCoro::waitFor(service.audios(MusicType::all)); });
  count("search", [&] { QCoro::waitFor(service.audios(MusicType::search, QStringLiteral("晴天"))); });
  count("albums", [&] { QCoro::waitFor(service.albums(QString(), GetDataType::normal)); });
  count("artists", [&] { QCoro::waitFor(service.artists(QString(), GetDataType::normal)); });
  count("genres", [&] { QCoro::waitFor(service.genres()); });
  count("playlists", [&] { QCoro::waitFor(service.playlists()); });

  QCoro::waitFor(service.logout());
  return r;
}

bool reportMediaBrowser(const char* name, const MediaBrowserResult& r) {
  const double recordsMs = double(r.recordsNs) / 1e6;
  const double bareMs = double(r.bareNs) / 1e6;
  const bool timely = r.hooked && r.tracks == kAnswerItems && recordsMs <= 50.0;
  std::printf("%-10s %4lld records %6.2f ms after the reply (median of %d)  baseline %6.2f ms  ratio %6.2f  "
              "target <= 50 ms  %s\n",
              name, static_cast<long long>(r.tracks), recordsMs, kRounds, bareMs,
              bareMs > 0 ? recordsMs / bareMs : 0.0, bench::verdict(timely));
  const bool smooth = r.stallMs <= 50;
  std::printf("%-10s longest UI stall %3lld ms  baseline (idle loop) %3lld ms  ratio %5.2f  target <= 50 ms  %s\n",
              name, static_cast<long long>(r.stallMs), static_cast<long long>(r.idleStallMs),
              r.idleStallMs > 0 ? double(r.stallMs) / double(r.idleStallMs) : 0.0, bench::verdict(smooth));
  bool single = true;
  for (const auto& [view, requests] : r.requestsPerStart) {
    const bool one = requests == 1;
    single &= one;
    std::printf("%-10s requests per start: %-10s %2lld  baseline (bare client) 1  ratio %5.2f  target 1  %s\n", name,
                view, static_cast<long long>(requests), double(requests), bench::verdict(one));
  }
  if (!r.hooked) std::printf("%-10s a reply was not seen finishing: the timing above is not valid\n", name);
  return timely && smooth && single;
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
  ok &= reportMediaBrowser("Emby", measureMediaBrowser(embyService(), MediaBrowserFixture::Flavour::emby));
  ok &= reportMediaBrowser("Jellyfin", measureMediaBrowser(jellyfinService(), MediaBrowserFixture::Flavour::jellyfin));
  return bench::exitStatus(!ok);
}
