#pragma once

// The audio player: the one libmpv engine of the program.
//
// Contract
// - Made, used and destroyed on the UI thread. mpv runs its own threads; its
//   wake-up callback only posts a queued call to this object, which then
//   drains mpv's event queue on the UI thread. Every stream below therefore
//   delivers on the UI thread, in the order mpv reported the changes.
// - `setSource` replaces whatever plays at once: the position is reset to the
//   start position (or zero), the duration to "not reported", and playback
//   starts. Each call gets a new load token; events that still belong to an
//   earlier load (a late position, the end of the replaced file) are dropped,
//   so only the newest load ever shows in the streams.
// - Only local files and http/https addresses reach the engine. Anything else
//   (mpv would also open "av://", "lavfi://", "memory://", playlists ...) is
//   refused: the player stops and logs the refusal.
// - Request headers go to mpv as a string list node, one "Name: value" entry
//   each; mpv splits the plain-text form of the option at commas, which would
//   tear a cookie or a signed value apart.
// - At the end of the source the player completes under loop mode off and
//   starts the same source over under one and all (mpv's loop-file). Moving
//   on to the next track of the queue is the caller's business.
// - The playing flag is libmpv's, not what was last asked for: true while a
//   source is loading or loaded and the engine is not paused. The engine's
//   `pause` is read back after every change the player makes and observed
//   for the changes libmpv makes itself. libmpv is told not to pause at the
//   end of a source (so a completed source keeps the flag), and a load
//   applies the requested state again once the file is open, so nothing
//   left from the file before can hold the new one paused.
// - A load that cannot play (a missing or unreadable file, an unknown
//   format, an audio output that does not open, a refused address) ends
//   idle and not playing, and its reason, in the words the program shows,
//   goes out on `failureStream`.
// - mpv's own log goes through `Log`, which masks tokens and cookies.
// - The engine is made by `prepareEngine()` (start-up calls it once the
//   window shows and libmpv has been opened on a worker), or else by the
//   first play request, which then waits for libmpv. Until then volume and
//   loop mode are only remembered, and pause, stop and seek have nothing
//   to act on.

#include "foundation/state.h"

#include <QMap>
#include <QObject>
#include <QString>

#include "playback/play_link.h"

#include <atomic>
#include <optional>

struct mpv_handle;
struct mpv_event;
namespace mpv_library {
struct Api;
}

namespace lumo {

// The playing flag follows the engine (see the contract above); the
// processing state says what the engine is doing. The types live beside the
// provider the screens watch (playback/play_link.h).
using play_service::PlayerState;
using play_service::ProcessingState;

enum class LoopMode { off = 0, one = 1, all = 2 };

struct AudioPlayerConfig {
  // mpv's "ao"; empty keeps mpv's own choice. Tests and benchmarks pass "null".
  QString audioOutput;
  // The level of mpv messages passed to our log ("warn", "info", "debug", ...).
  QString logLevel = QStringLiteral("warn");
};

class AudioPlayer : public QObject {
  Q_OBJECT
 public:
  using Config = AudioPlayerConfig;

  explicit AudioPlayer(const Config& config = {}, QObject* parent = nullptr);
  ~AudioPlayer() override;

  // Makes the engine unless that was tried before; false when mpv could not
  // be opened or created (logged), and every call is then a no-op.
  bool prepareEngine();
  bool isValid() { return prepareEngine(); }
  // Whether the engine exists (without making it).
  bool hasEngine() const { return mpv_ != nullptr; }
  // An engine property as text (diagnostics); empty when unknown.
  QString engineProperty(const char* name) const;

  // Loads `address` (an absolute local path, a file:// URL, or an http/https
  // address) with the request headers and starts playing at `startMs`.
  // Returns the load token, or 0 when the address was refused.
  quint64 setSource(const QString& address, const QMap<QString, QString>& headers = {},
                    qint64 startMs = 0);

  void play();
  void pause();
  // Seeks within the current source; a completed source plays again from there
  // when the caller then calls play().
  void seek(qint64 positionMs);
  // Unloads the source: state idle, not playing, no duration.
  void stop();

  // 0.0 .. 1.0
  void setVolume(double volume);
  double volume() const { return volume_; }

  void setLoopMode(LoopMode mode);
  LoopMode loopMode() const { return loopMode_; }

  PlayerState state() const { return state_; }
  bool playing() const { return state_.playing; }
  ProcessingState processingState() const { return state_.processingState; }
  // The position of the current source, read from the engine now.
  qint64 position() const;
  // Missing while the source has not reported one (or nothing is loaded).
  std::optional<qint64> duration() const { return duration_; }
  // The token of the newest load (0 before the first).
  quint64 loadToken() const { return loadToken_; }

  // Position in milliseconds: emitted while the source plays (at most every
  // `positionIntervalMs`), after every seek, and 0 when a new source starts
  // or the player stops.
  Stream<qint64> positionStream() const { return position_.stream(); }
  Stream<std::optional<qint64>> durationStream() const { return duration_s_.stream(); }
  Stream<PlayerState> playerStateStream() const { return state_s_.stream(); }
  // Why the newest load could not play, in the words the program shows.
  Stream<QString> failureStream() const { return failure_.stream(); }

  static constexpr qint64 positionIntervalMs = 200;

 private:
  void wakeUp();
  void drainEvents();
  void handleEvent(const mpv_event& event);
  void setProcessing(ProcessingState processing);
  void fail(const QString& reason);
  // Sets the engine's pause and reads back what it holds now.
  void setPaused(bool paused);
  void readPaused();
  void setDuration(std::optional<qint64> ms);
  void emitPosition(qint64 ms, bool force);
  bool command(const QStringList& args);
  void setFlag(const char* name, bool value);
  void setHeaders(const QMap<QString, QString>& headers);

  Config config_;
  bool engineTried_ = false;
  const mpv_library::Api* api_ = nullptr;  // set whenever mpv_ is
  mpv_handle* mpv_ = nullptr;
  std::atomic<bool> wakePending_{false};

  // The mpv playlist entry of the newest load; events of other entries are stale.
  qint64 entryId_ = -1;
  bool fileStarted_ = false;  // START_FILE of the newest entry seen
  bool fileLoaded_ = false;   // FILE_LOADED of the newest entry seen
  bool buffering_ = false;
  bool atEnd_ = false;
  quint64 loadToken_ = 0;

  QString target_;            // what the newest load handed to the engine
  bool wantPlaying_ = false;  // asked for by play, pause, a load and stop
  bool enginePaused_ = true;  // libmpv's pause as last read or reported

  double volume_ = 1.0;
  LoopMode loopMode_ = LoopMode::off;
  PlayerState state_;
  std::optional<qint64> duration_;
  qint64 knownPositionMs_ = 0;
  bool freshPosition_ = false;
  std::optional<qint64> pendingSeekMs_;  // a seek asked for before the file opened
  std::optional<qint64> seekTarget_;     // positions far from it predate the seek
  qint64 seekAt_ = 0;  // the next engine position is sent unthrottled
  qint64 lastEmittedMs_ = -1;
  qint64 lastEmitAt_ = 0;

  StreamController<qint64> position_;
  StreamController<std::optional<qint64>> duration_s_;
  StreamController<PlayerState> state_s_;
  StreamController<QString> failure_;
};

// Whether `address` may be handed to the engine: an absolute local path, a
// file:// URL, or an http/https address with a host.
bool isPlayableAddress(const QString& address);

}  // namespace lumo
