#include "playback/audio_player.h"

#include "foundation/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include "platform/mpv_library.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace lumo {
namespace {

// reply_userdata of the observed properties
enum Observed : uint64_t {
  kTimePos = 1,
  kDuration,
  kPausedForCache,
  kEofReached,
  kPause,
};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Strips what would let a header value start a second header line.
QString headerSafe(QString text) {
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  text.remove(QChar(0));
  return text;
}

// An array node of C strings; the strings live as long as this object.
class StringArrayNode {
 public:
  explicit StringArrayNode(const QStringList& items) {
    for (const auto& s : items) storage_.push_back(s.toUtf8());
    for (auto& b : storage_) {
      mpv_node n{};
      n.format = MPV_FORMAT_STRING;
      n.u.string = b.data();
      nodes_.push_back(n);
    }
    list_.num = static_cast<int>(nodes_.size());
    list_.values = nodes_.data();
    list_.keys = nullptr;
    node_.format = MPV_FORMAT_NODE_ARRAY;
    node_.u.list = &list_;
  }
  mpv_node* node() { return &node_; }

 private:
  std::vector<QByteArray> storage_;
  std::vector<mpv_node> nodes_;
  mpv_node_list list_{};
  mpv_node node_{};
};

// Why libmpv could not play `target`, as the program tells the user. A local
// file is looked at first: libmpv says "loading failed" both for a file that
// is not there and for one it may not read.
QString failureReason(int error, const QString& target, const mpv_library::Api& api) {
  const bool local = target.startsWith(QLatin1Char('/'));
  if (local) {
    const QFileInfo file(target);
    if (!file.exists()) return QCoreApplication::translate("Playback", "文件不存在");
    if (!file.isReadable()) return QCoreApplication::translate("Playback", "文件无法读取");
  }
  switch (error) {
    case MPV_ERROR_AO_INIT_FAILED: return QCoreApplication::translate("Playback", "音频输出设备无法打开");
    case MPV_ERROR_UNKNOWN_FORMAT: return QCoreApplication::translate("Playback", "文件格式无法识别");
    case MPV_ERROR_NOTHING_TO_PLAY: return QCoreApplication::translate("Playback", "没有可播放的音频");
    case MPV_ERROR_LOADING_FAILED:
      return local ? QCoreApplication::translate("Playback", "文件无法读取")
                   : QCoreApplication::translate("Playback", "音频地址无法打开");
    default:
      return QCoreApplication::translate("Playback", "音频引擎出错（%1）")
          .arg(QString::fromUtf8(api.error_string(error)));
  }
}

}  // namespace

bool isPlayableAddress(const QString& address) {
  if (address.isEmpty()) return false;
  if (address.startsWith(QLatin1Char('/'))) return true;
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) return url.isLocalFile() && url.toLocalFile().startsWith(QLatin1Char('/'));
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString AudioPlayer::engineProperty(const char* name) const {
  if (!mpv_) return {};
  char* value = api_->get_property_string(mpv_, name);
  if (!value) return {};
  const QString text = QString::fromUtf8(value);
  api_->free(value);
  return text;
}

AudioPlayer::AudioPlayer(const Config& config, QObject* parent) : QObject(parent), config_(config) {}

bool AudioPlayer::prepareEngine() {
  if (engineTried_) return mpv_ != nullptr;
  engineTried_ = true;
  // mpv_create refuses to run under a numeric locale other than "C"; QApplication
  // sets the locale from the environment, so make sure of it here too.
  std::setlocale(LC_NUMERIC, "C");
  api_ = mpv_library::api();
  if (!api_) return false;
  mpv_ = api_->create();
  if (!mpv_) {
    Log::e(QStringLiteral("audio engine: mpv_create failed"));
    return false;
  }
  const auto opt = [this](const char* name, const QString& value) {
    if (api_->set_option_string(mpv_, name, value.toUtf8().constData()) < 0)
      Log::e(QStringLiteral("audio engine: option %1 refused").arg(QLatin1String(name)));
  };
  mpv_library::lockDown(*api_, mpv_, QStringLiteral("audio engine"));
  // The name the system's mixer shows for our stream, and tempo changes
  // keep their pitch.
  opt("audio-client-name", QStringLiteral("露默音乐"));
  opt("title", QStringLiteral("露默音乐"));
  opt("audio-pitch-correction", QStringLiteral("yes"));
  opt("idle", QStringLiteral("yes"));
  // Keep the finished file open so a completed track can be replayed by
  // seeking, without the pause libmpv would make there: that pause came back
  // after an un-pause and held the next load silent.
  opt("keep-open", QStringLiteral("yes"));
  opt("keep-open-pause", QStringLiteral("no"));
  // Audio only: videos play on their own surface, covers are not video.
  opt("vid", QStringLiteral("no"));
  opt("vo", QStringLiteral("null"));
  opt("audio-display", QStringLiteral("no"));
  opt("hr-seek", QStringLiteral("yes"));
  if (!config_.audioOutput.isEmpty()) opt("ao", config_.audioOutput);

  if (api_->initialize(mpv_) < 0) {
    Log::e(QStringLiteral("audio engine: mpv_initialize failed"));
    api_->terminate_destroy(mpv_);
    mpv_ = nullptr;
    return false;
  }
  Log::d(QStringLiteral("audio engine: ready"));
  api_->request_log_messages(mpv_, config_.logLevel.toUtf8().constData());
  api_->observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  api_->observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
  api_->observe_property(mpv_, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  api_->observe_property(mpv_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
  api_->observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
  api_->set_wakeup_callback(
      mpv_, [](void* self) { static_cast<AudioPlayer*>(self)->wakeUp(); }, this);
  // What was set while there was no engine.
  setVolume(volume_);
  setLoopMode(loopMode_);
  readPaused();
  return true;
}

AudioPlayer::~AudioPlayer() {
  if (!mpv_) return;
  // After this returns mpv calls no more wake-ups into a dying object.
  api_->set_wakeup_callback(mpv_, nullptr, nullptr);
  api_->terminate_destroy(mpv_);
  mpv_ = nullptr;
}

// Called on an mpv thread: post one drain at a time to the UI thread.
void AudioPlayer::wakeUp() {
  if (wakePending_.exchange(true)) return;
  QMetaObject::invokeMethod(this, &AudioPlayer::drainEvents, Qt::QueuedConnection);
}

void AudioPlayer::drainEvents() {
  wakePending_ = false;
  if (!mpv_) return;
  for (;;) {
    mpv_event* event = api_->wait_event(mpv_, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    handleEvent(*event);
    if (!mpv_) break;
  }
}

void AudioPlayer::handleEvent(const mpv_event& event) {
  // A listener told of this event may load a new source: what is left of
  // the event is then about the replaced one and must not touch the new.
  const quint64 token = loadToken_;
  switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* msg = static_cast<mpv_event_log_message*>(event.data);
      const QString text = QStringLiteral("mpv[%1] %2")
                               .arg(QString::fromUtf8(msg->prefix), QString::fromUtf8(msg->text).trimmed());
      if (msg->log_level <= MPV_LOG_LEVEL_ERROR) Log::e(text);
      else Log::d(text);
      break;
    }
    case MPV_EVENT_START_FILE: {
      const auto* start = static_cast<mpv_event_start_file*>(event.data);
      if (start->playlist_entry_id != entryId_) break;
      fileStarted_ = true;
      setProcessing(ProcessingState::loading);
      break;
    }
    case MPV_EVENT_FILE_LOADED:
      // FILE_LOADED carries no entry id; it belongs to the entry whose
      // START_FILE came last, which is ours only while fileStarted_ holds.
      if (!fileStarted_) break;
      fileLoaded_ = true;
      setProcessing(buffering_ ? ProcessingState::buffering : ProcessingState::ready);
      if (loadToken_ != token) break;
      // Whatever paused the engine while the file opened was not asked for.
      if (enginePaused_ == wantPlaying_) setPaused(!wantPlaying_);
      if (pendingSeekMs_) seek(*std::exchange(pendingSeekMs_, std::nullopt));
      break;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<mpv_event_end_file*>(event.data);
      if (end->playlist_entry_id != entryId_) break;  // the end of a replaced source
      fileStarted_ = fileLoaded_ = false;
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        Log::e(QStringLiteral("audio engine: cannot play the source: %1")
                   .arg(QString::fromUtf8(api_->error_string(end->error))));
        setDuration(std::nullopt);
        if (loadToken_ != token) break;
        fail(failureReason(end->error, target_, *api_));
      } else if (end->reason == MPV_END_FILE_REASON_EOF) {
        setProcessing(ProcessingState::completed);
      } else {
        wantPlaying_ = false;
        setProcessing(ProcessingState::idle);
      }
      break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
      const auto* prop = static_cast<mpv_event_property*>(event.data);
      const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
      if (event.reply_userdata == kPause) {
        // Not tied to a source: the engine's pause is one flag for all.
        if (has) enginePaused_ = *static_cast<int*>(prop->data);
        setProcessing(state_.processingState);
        break;
      }
      if (!fileStarted_) break;  // still about the replaced source
      switch (event.reply_userdata) {
        case kTimePos:
          if (has) {
            const qint64 ms = static_cast<qint64>(*static_cast<double*>(prop->data) * 1000.0);
            if (seekTarget_) {
              // Until the engine reports a position near the seek's target,
              // what it reports is from before the seek: a seek bar would
              // jump back, and the end rule would see the old end of track.
              // A stream that cannot seek never gets there: give up after 2 s.
              if (std::abs(ms - *seekTarget_) > 1500 && nowMs() - seekAt_ < 2000) break;
              seekTarget_.reset();
            }
            // The first position the engine reports after a load or a seek
            // goes out at once: screens and the end rule wait for it.
            const bool fresh = freshPosition_ && ms != lastEmittedMs_;
            if (fresh) freshPosition_ = false;
            emitPosition(ms, fresh);
          }
          break;
        case kDuration:
          setDuration(has ? std::optional<qint64>(static_cast<qint64>(*static_cast<double*>(prop->data) * 1000.0))
                          : std::nullopt);
          break;
        case kPausedForCache:
          buffering_ = has && *static_cast<int*>(prop->data);
          if (fileLoaded_ && !atEnd_) setProcessing(buffering_ ? ProcessingState::buffering : ProcessingState::ready);
          break;
        case kEofReached:
          atEnd_ = has && *static_cast<int*>(prop->data);
          if (!fileLoaded_) break;
          if (atEnd_) {
            seekTarget_.reset();
            if (duration_) emitPosition(*duration_, true);
            if (loadToken_ != token) break;
            setProcessing(ProcessingState::completed);
          } else if (state_.processingState == ProcessingState::completed) {
            setProcessing(buffering_ ? ProcessingState::buffering : ProcessingState::ready);
          }
          break;
        default:
          break;
      }
      break;
    }
    case MPV_EVENT_SHUTDOWN:
      Log::e(QStringLiteral("audio engine: mpv shut down"));
      break;
    default:
      break;
  }
}

void AudioPlayer::setProcessing(ProcessingState processing) {
  // Nothing plays without a source, whatever the engine's flag says.
  const PlayerState next{processing != ProcessingState::idle && !enginePaused_, processing};
  if (next == state_) return;
  state_ = next;
  state_s_.add(state_);
}

void AudioPlayer::fail(const QString& reason) {
  wantPlaying_ = false;
  setProcessing(ProcessingState::idle);
  failure_.add(reason);
}

void AudioPlayer::setPaused(bool paused) {
  setFlag("pause", paused);
  readPaused();
}

void AudioPlayer::readPaused() {
  if (!mpv_) return;
  int flag = 0;
  if (api_->get_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag) >= 0) enginePaused_ = flag;
}

void AudioPlayer::setDuration(std::optional<qint64> ms) {
  if (ms == duration_) return;
  duration_ = ms;
  duration_s_.add(duration_);
}

void AudioPlayer::emitPosition(qint64 ms, bool force) {
  if (ms < 0) ms = 0;
  const qint64 now = nowMs();
  // mpv reports a new position for every audio block; a few per second are
  // plenty for the seek bar and the end rule, and keep the idle UI cheap.
  if (!force && lastEmittedMs_ >= 0 && now - lastEmitAt_ < positionIntervalMs && ms >= lastEmittedMs_) {
    knownPositionMs_ = ms;
    return;
  }
  knownPositionMs_ = ms;
  lastEmittedMs_ = ms;
  lastEmitAt_ = now;
  position_.add(ms);
}

bool AudioPlayer::command(const QStringList& args) {
  if (!mpv_) return false;
  StringArrayNode node(args);
  const int rc = api_->command_node(mpv_, node.node(), nullptr);
  if (rc < 0) {
    Log::e(QStringLiteral("audio engine: command %1 failed: %2")
               .arg(args.value(0), QString::fromUtf8(api_->error_string(rc))));
    return false;
  }
  return true;
}

void AudioPlayer::setFlag(const char* name, bool value) {
  if (!mpv_) return;
  int flag = value ? 1 : 0;
  api_->set_property(mpv_, name, MPV_FORMAT_FLAG, &flag);
}

void AudioPlayer::setHeaders(const QMap<QString, QString>& headers) {
  QStringList fields;
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    const QString name = headerSafe(it.key()).trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char(':'))) continue;
    fields << name + QStringLiteral(": ") + headerSafe(it.value());
  }
  StringArrayNode node(fields);
  const int rc = api_->set_property(mpv_, "http-header-fields", MPV_FORMAT_NODE, node.node());
  if (rc < 0) Log::e(QStringLiteral("audio engine: request headers refused: %1").arg(api_->error_string(rc)));
}

quint64 AudioPlayer::setSource(const QString& address, const QMap<QString, QString>& headers, qint64 startMs) {
  if (!prepareEngine()) return 0;
  ++loadToken_;
  entryId_ = -1;
  fileStarted_ = fileLoaded_ = buffering_ = atEnd_ = false;
  pendingSeekMs_.reset();
  seekTarget_.reset();
  lastEmittedMs_ = -1;
  setDuration(std::nullopt);
  if (!isPlayableAddress(address)) {
    Log::e(QStringLiteral("audio engine: refused to open \"%1\"").arg(address.left(200)));
    command({QStringLiteral("stop")});
    fail(QCoreApplication::translate("Playback", "不支持的音频地址"));
    return 0;
  }
  QString target = address;
  if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) target = QUrl(address).toLocalFile();
  target_ = target;
  wantPlaying_ = true;

  // Both options are global in mpv and read when the file opens: set them on
  // every load so one track's headers or start never leak into the next.
  setHeaders(headers);
  const QByteArray start = startMs > 0 ? QByteArray::number(startMs / 1000.0, 'f', 3) : QByteArray("none");
  if (const int rc = api_->set_property_string(mpv_, "start", start.constData()); rc < 0)
    Log::e(QStringLiteral("audio engine: start position refused: %1").arg(api_->error_string(rc)));
  setPaused(false);

  StringArrayNode args({QStringLiteral("loadfile"), target, QStringLiteral("replace")});
  mpv_node result{};
  const int rc = api_->command_node(mpv_, args.node(), &result);
  if (rc < 0) {
    Log::e(QStringLiteral("audio engine: loadfile failed: %1").arg(api_->error_string(rc)));
    fail(failureReason(rc, target_, *api_));
    return loadToken_;
  }
  if (result.format == MPV_FORMAT_NODE_MAP) {
    for (int i = 0; i < result.u.list->num; ++i) {
      if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
          result.u.list->values[i].format == MPV_FORMAT_INT64)
        entryId_ = result.u.list->values[i].u.int64;
    }
  }
  api_->free_node_contents(&result);
  setProcessing(ProcessingState::loading);
  emitPosition(startMs > 0 ? startMs : 0, true);
  freshPosition_ = true;
  return loadToken_;
}

void AudioPlayer::play() {
  if (!prepareEngine()) return;
  if (state_.processingState == ProcessingState::completed) {
    // keep-open holds the finished file at its end; playing it again starts over.
    seek(0);
  }
  wantPlaying_ = true;
  setPaused(false);
  setProcessing(state_.processingState);
}

void AudioPlayer::pause() {
  if (!mpv_) return;
  wantPlaying_ = false;
  setPaused(true);
  setProcessing(state_.processingState);
}

void AudioPlayer::seek(qint64 positionMs) {
  if (!mpv_ || entryId_ < 0) return;
  if (positionMs < 0) positionMs = 0;
  seekTarget_ = positionMs;
  seekAt_ = nowMs();
  if (!fileLoaded_) {
    // mpv refuses to seek before the file is open: do it once it is.
    pendingSeekMs_ = positionMs;
    emitPosition(positionMs, true);
    return;
  }
  if (!command({QStringLiteral("seek"), QString::number(positionMs / 1000.0, 'f', 3), QStringLiteral("absolute")}))
    seekTarget_.reset();
  emitPosition(positionMs, true);
  freshPosition_ = true;
}

void AudioPlayer::stop() {
  if (!mpv_) return;
  ++loadToken_;
  entryId_ = -1;
  fileStarted_ = fileLoaded_ = buffering_ = atEnd_ = false;
  pendingSeekMs_.reset();
  seekTarget_.reset();
  command({QStringLiteral("stop")});
  setDuration(std::nullopt);
  wantPlaying_ = false;
  setProcessing(ProcessingState::idle);
  // Nothing is loaded: the time shown goes back to the start with it.
  emitPosition(0, true);
}

void AudioPlayer::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (!mpv_) return;
  double percent = volume_ * 100.0;
  api_->set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void AudioPlayer::setLoopMode(LoopMode mode) {
  loopMode_ = mode;
  if (!mpv_) return;
  api_->set_property_string(mpv_, "loop-file", mode == LoopMode::off ? "no" : "inf");
}

qint64 AudioPlayer::position() const { return knownPositionMs_; }

}  // namespace lumo
