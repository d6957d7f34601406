#pragma once

// The video of a Bilibili track, kept in step with the audio player.
//
// `VideoController`: one libmpv handle of its own for one video file, with
// audio off, drawn only through the render API. It is made for a file and
// opened (`initialize`) by the first surface that needs it. libmpv is
// reached through mpv_library's function table, never linked: nothing here
// runs before a video is opened.
//
// `VideoSurfaces` implements the play service's `VideoSurface`: it makes a
// controller per opened file and publishes it in `library::videoProvider()`
// (the controller as a QObject), pauses and drops the old one, and forwards
// play, pause, seek and restart to the open one. Start-up installs one as
// `play_service::hooks().video`.
//
// `VideoWidget`: the surface in the cover overlay. On every change of the
// open video, its status or whether the panel is open, it seeks the video to
// the audio position and plays it only while the audio plays and the video is
// not hidden (opening the video first when needed); it draws the picture on
// black at 16:9 in a `VideoView` (an OpenGL widget) only while the panel is
// open. A handle has one render context, held by the view in front: the
// full-screen view (`setInFront`) while it exists, else the newest of the
// views showing the video. A view behind asking again, or made anew by a
// rebuild of the panel, changes nothing; when the one in front goes, the
// next one takes the context back and draws again. The output is switched to "null"
// before a context is freed: libmpv drops the video track for good when the
// render context of its running output goes.
//
// UI thread only.

#include "playback/play_service.h"

#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct mpv_handle;
struct mpv_render_context;
class VideoView;

class VideoController : public QObject {
  Q_OBJECT
 public:
  explicit VideoController(QString file, QObject* parent = nullptr);
  ~VideoController() override;

  const QString& file() const { return file_; }
  bool isInitialized() const { return initialized_; }
  // Opens the file paused; `onDone(ok)` runs once it is loaded or failed
  // (at once when that is known already).
  void initialize(std::function<void(bool ok)> onDone);

  void play();
  void pause();
  void seek(qint64 positionMs);
  // Seeks to zero and plays once the seek has completed.
  void restart();

  bool isPlaying() const { return playing_; }
  // The engine's position now, in ms (0 before it is known).
  qint64 position() const;

  // The views showing this video, oldest first; the one in front whose
  // OpenGL is ready holds the render context (`owner`).
  void attach(VideoView* view);
  void detach(VideoView* view);
  VideoView* owner() const { return owner_; }
  mpv_handle* handle() const { return mpv_; }

 Q_SIGNALS:
  void initializedChanged(bool ok);

 private:
  friend class VideoView;
  void drain();
  void finish(bool ok);
  void setPause(bool pause);
  // Gives the render context to the newest view that can draw.
  void settle();

  QString file_;
  mpv_handle* mpv_ = nullptr;
  bool initialized_ = false;
  bool failed_ = false;
  bool loading_ = false;
  bool playing_ = false;
  bool restartPending_ = false;
  std::vector<std::function<void(bool)>> waiting_;
  QPointer<VideoView> owner_;
  std::vector<QPointer<VideoView>> views_;
  std::shared_ptr<bool> alive_;
};

class VideoSurfaces final : public play_service::VideoSurface {
 public:
  ~VideoSurfaces() override;
  void play() override;
  void pause() override;
  void seek(qint64 positionMs) override;
  void restart() override;
  void open(const QString& file) override;
  void close() override;

  static VideoController* current();
};

// The picture of one controller: an OpenGL widget with its render context.
class VideoView : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit VideoView(QWidget* parent = nullptr);
  ~VideoView() override;

  VideoController* controller() const { return controller_; }
  // Shows `controller`'s video (null: none). Setting the same one again
  // changes nothing: the view keeps its place among the video's views.
  void setController(VideoController* controller);
  // A view in front (the full-screen one) holds the render context before
  // any other; set before `setController`.
  void setInFront(bool inFront) { inFront_ = inFront; }
  bool isInFront() const { return inFront_; }
  bool hasContext() const { return context_ != nullptr; }
  int framesDrawn() const { return frames_; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  friend class VideoController;
  bool createContext();
  void releaseContext();

  QPointer<VideoController> controller_;
  mpv_render_context* context_ = nullptr;
  bool inFront_ = false;
  int frames_ = 0;
};

class VideoWidget : public QWidget {
  Q_OBJECT
 public:
  explicit VideoWidget(QWidget* parent = nullptr);

  // The picture, or null while nothing is drawn (panel closed, no video).
  VideoView* view() const { return view_; }
  void setOpacity(double opacity);
  int syncCount() const { return syncs_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  static void sync(VideoController* video);
  void layoutView();

  QPointer<VideoView> view_;
  double opacity_ = 1;
  int syncs_ = 0;
};
