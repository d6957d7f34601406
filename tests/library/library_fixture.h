#pragma once

// Shared pieces of the library tests: a real database in a temporary
// folder, settings in a temporary file, fake media servers, a recording
// playback port, and a stream recorder that waits on the event loop.

#include "foundation/log.h"
#include "foundation/state.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "library/view_streams.h"
#include "sources/source_service.h"
#include "support/filled_seams.h"
#include "support/run_task.h"

#include <QCoroSignal>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace lumo::test {

// Opens when the test says so: a server that answers only then.
class Gate : public QObject {
  Q_OBJECT
 public:
  void open() {
    opened_ = true;
    Q_EMIT opened();
  }
  bool isOpen() const { return opened_; }
 Q_SIGNALS:
  void opened();

 private:
  bool opened_ = false;
};

struct AudiosCall {
  MusicType type;
  std::optional<QString> data;
  std::optional<QString> letter;
};

// A media server with canned answers. `failing` makes every call throw;
// `gate` (when set) holds every answer until it opens.
class FakeServer : public SourceService {
 public:
  explicit FakeServer(SourceType type) : type_(type) {}

  SourceType sourceType() const override { return type_; }
  PluginType pluginType() const override {
    switch (type_) {
      case SourceType::emby: return PluginType::emby;
      case SourceType::jellyfin: return PluginType::jellyfin;
      case SourceType::navidrome: return PluginType::navidrome;
      default: return PluginType::subsonic;
    }
  }
  bool hasClient() const override { return signedIn; }
  bool isSwitchedOn() const override { return switchedOn; }
  QCoro::Task<> sourceInit() override { co_return; }
  QCoro::Task<> pluginInit() override { co_return; }
  QCoro::Task<> login(QMap<QString, QString>) override { co_return; }
  QCoro::Task<> logout() override { co_return; }
  std::optional<QString> signLink(const QString&) const override { return std::nullopt; }

  QCoro::Task<QList<Album>> albums(QString, GetDataType) override {
    co_await hold();
    co_return albumList;
  }
  QCoro::Task<Album> album(QString id) override {
    co_await hold();
    for (const Album& a : albumList)
      if (a.id == id) co_return a;
    throw std::runtime_error("no such album");
  }
  QCoro::Task<QList<Artist>> artists(QString, GetDataType) override {
    co_await hold();
    co_return artistList;
  }
  QCoro::Task<Artist> artist(QString id) override {
    co_await hold();
    Artist a;
    a.id = id;
    a.name = QString::fromUtf8("server ") + id;
    a.sourceType = toIndex(type_);
    co_return a;
  }
  QCoro::Task<QString> artistCoverById(QString id) override {
    co_await hold();
    co_return QString::fromUtf8("http://127.0.0.1/cover/") + id;
  }
  QCoro::Task<QList<Genre>> genres() override {
    co_await hold();
    co_return genreList;
  }
  QCoro::Task<QList<Playlist>> playlists() override {
    co_await hold();
    co_return playlistList;
  }
  QCoro::Task<QList<Audio>> audios(MusicType type, std::optional<QString> data,
                                   std::optional<QString> letter) override {
    calls.append({type, data, letter});
    co_await hold();
    QList<Audio> out;
    for (const Audio& a : tracks) {
      if (letter && a.letter != letter) continue;
      if (type == MusicType::genre && a.genre != data) continue;
      out.append(a);
    }
    co_return out;
  }

  int asked() const { return asks; }

  bool signedIn = true;
  bool switchedOn = false;
  bool failing = false;
  Gate* gate = nullptr;
  QList<Audio> tracks;
  QList<Album> albumList;
  QList<Artist> artistList;
  QList<Genre> genreList;
  QList<Playlist> playlistList;
  QList<AudiosCall> calls;

 private:
  QCoro::Task<> hold() {
    ++asks;
    if (gate && !gate->isOpen()) co_await qCoro(gate, &Gate::opened);
    if (failing) throw std::runtime_error("server unreachable");
  }

  SourceType type_;
  int asks = 0;
};

// Records what the library asks of playback and keeps the two states.
class RecordingPlayback : public library::PlaybackPort {
 public:
  struct Set {
    Audio track;
    bool update;
  };
  Audio current() const override { return currentTrack; }
  QList<Audio> queue() const override { return queueState; }
  void setCurrent(const Audio& track, bool update) override {
    currentTrack = track;
    sets.append({track, update});
  }
  void updateCurrent(const Audio& track) override {
    currentTrack = track;
    updates.append(track);
  }
  void setQueue(const QList<Audio>& tracks, bool update) override {
    queueState = tracks;
    if (update) stored.append(tracks);
    else stateOnly.append(tracks);
  }

  Audio currentTrack = Audio::empty();
  QList<Audio> queueState;
  QList<Set> sets;
  QList<Audio> updates;
  QList<QList<Audio>> stored;     // PlayList.set with update
  QList<QList<Audio>> stateOnly;  // state without storing
};

// Listens to a stream and keeps everything it delivered.
template <typename T>
class Recorder {
 public:
  explicit Recorder(Stream<T> stream) {
    sub_ = stream.listen(
        &context_, [this](const T& v) { values.append(v); }, [this](const QString& e) { errors.append(e); },
        [this] { done = true; });
  }
  ~Recorder() { sub_.cancel(); }

  bool waitForCount(qsizetype n, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return values.size() >= n; }, timeoutMs);
  }
  bool waitForDone(int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return done; }, timeoutMs);
  }
  void cancel() { sub_.cancel(); }

  QList<T> values;
  QStringList errors;
  bool done = false;

 private:
  QObject context_;
  StreamSubscription sub_;
};

// The failure text of a task, none when it succeeds. (QCoro 0.8's waitFor,
// behind runTask, never returns from a task that throws.)
template <typename T>
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  } catch (...) {
    co_return QString::fromUtf8("unknown error");
  }
  co_return std::nullopt;
}

template <typename T>
bool fails(QCoro::Task<T>&& task) {
  return runTask(failureOf(std::move(task))).has_value();
}

inline Audio track(const QString& title, qint64 hash, const QString& album = {}, const QString& artist = {},
                   const QString& genre = {}) {
  Audio a;
  a.title = title;
  a.hash = hash;
  if (!album.isEmpty()) {
    a.album = album;
    a.albumId = album;
  }
  if (!artist.isEmpty()) {
    a.artist = artist;
    a.artistId = artist;
  }
  if (!genre.isEmpty()) a.genre = genre;
  a.file = QString::fromUtf8("/music/") + title + QString::fromUtf8(".mp3");
  return a;
}

inline Audio serverTrack(SourceType type, const QString& title, qint64 hash, const QString& letter = {},
                         const QString& genre = {}) {
  Audio a;
  a.title = title;
  a.hash = hash;
  a.sourceType = toIndex(type);
  a.letter = letter.isEmpty() ? title.left(1).toUpper() : letter;
  if (!genre.isEmpty()) a.genre = genre;
  return a;
}

inline QStringList titles(const QList<Audio>& list) {
  QStringList out;
  for (const Audio& a : list) out.append(a.title.value_or(QString()));
  return out;
}

// A fresh database, settings file and the library hooks pointed at them.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Shared::init(dir_.filePath(QString::fromUtf8("settings.ini")));
    keys_ = platform::makeMemoryKeyStore();
    db = std::make_unique<AppDatabase>(dir_.filePath(QString::fromUtf8("database")), keys_.get());
    seams.fill(library::installedDatabase(), db.get());
    seams.fill(library::installedPlayback(), &play);
    seams.fill(library::routeHook(), [this](const QString& route, const library::RouteExtra& extra) {
      routes.append({route, extra});
    });
    library::setServerWaitLimit(std::chrono::milliseconds(60000));
    library::genreItemsProvider().invalidate();
    previousSink_ = Log::setSink([this](Log::Level level, const QString& text) {
      if (level == Log::Level::error) errorLog.append(text);
    });
  }

  void TearDown() override {
    servers.clear();
    // Let dropped views and pending writes finish before the database goes.
    QTest::qWait(20);
    library::genreItemsProvider().invalidate();
    runTask(db->close());
    seams.clear();
    Log::setSink(previousSink_);
  }

  // Signs a fake in and switches it on (or off).
  void useServer(FakeServer& server, bool used = true) {
    server.switchedOn = used;
    servers.fill(source_service::serviceOf(server.sourceType()), &server);
  }

  void addTracks(int category, const QList<Audio>& tracks) {
    for (const Audio& a : tracks) runTask(db->insertItem(category, a));
    // insertItems returns once the inserts are queued; a read behind them sees them.
    runTask(db->getAudios(MusicType::all));
  }

  QList<Audio> rows(MusicType type) { return runTask(db->getAudios(type)); }

  struct Route {
    QString route;
    library::RouteExtra extra;
  };

  std::unique_ptr<AppDatabase> db;
  RecordingPlayback play;
  // The library's seams, and the servers a test signs in.
  lumo::test::FilledSeams seams, servers;
  QList<Route> routes;
  QStringList errorLog;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<platform::KeyStore> keys_;
  Log::Sink previousSink_;
};

}  // namespace lumo::test
