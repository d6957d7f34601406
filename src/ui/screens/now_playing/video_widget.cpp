/*
 * Plays one video file through its own libmpv engine and paints the picture in an OpenGL widget.
 * Opening a file publishes a new controller in a provider; VideoWidget watches it, has the engine
 * load the file, then seeks it to the audio position and gives the controller to a view. The
 * controller decides which view gets the render context, and that view draws each frame into its
 * framebuffer. Engine callbacks do no work themselves but queue it to the object's thread. A
 * render context can exist only on a started engine, and must be freed before that engine is
 * destroyed.
 */
#include "ui/screens/now_playing/video_widget.h"

#include "ui/kit/retire.h"
#include "foundation/log.h"
#include "platform/mpv_library.h"
#include "library/library_state.h"
#include "ui/shared/supply/supply.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace {

const mpv_library::Api* mpv() { return mpv_library::api(); }

// The lookup goes through whichever OpenGL context is current, so it answers null outside a
// makeCurrent()/doneCurrent() pair. createContext() makes the view's context current before libmpv
// calls this.
void* procAddress(void*, const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// VideoController

VideoController::VideoController(QString file, QObject* parent)
    // Owned by the application unless told otherwise, so the engine stops
    // before the process's statics go.
    : QObject(parent ? parent : QCoreApplication::instance()), file_(std::move(file)), alive_(std::make_shared<bool>(true)) {}

// The view's guarded pointer to this controller is cleared only later, in ~QObject, so
// releaseContext() can still reach the handle here and switch its output.
VideoController::~VideoController() {
  // The render context goes before its handle.
  if (owner_) owner_->releaseContext();
  owner_ = nullptr;
  if (mpv_) {
    // The callback carries a raw `this`, so it is taken off before the engine shuts down.
    mpv()->set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv()->terminate_destroy(mpv_);
  }
}

void VideoController::initialize(std::function<void(bool)> onDone) {
  // A known outcome is answered at once. A failure is final: failed_ stays set, so later calls get
  // false without a second attempt.
  if (initialized_ || failed_) {
    if (onDone) onDone(initialized_);
    return;
  }
  // Queued before the loading check, so a caller arriving during the load is kept too. Two calls
  // in a row start one engine, and one finish() answers both.
  if (onDone) waiting_.push_back(std::move(onDone));
  if (loading_) return;
  loading_ = true;
  const mpv_library::Api* api = mpv();
  if (!api || !(mpv_ = api->create())) {
    Log::e(QStringLiteral("video: no engine for %1").arg(file_));
    finish(false);
    return;
  }
  // Locked down as the audio engine is: this handle opens downloaded files
  // of a video site, and must run nothing else on them.
  mpv_library::lockDown(*api, mpv_, QStringLiteral("video"));
  // Picture only: the audio player plays the sound. The picture goes
  // nowhere until a view attaches a render context (libmpv's own output
  // fails without one, and the file with it), so the video keeps time with
  // the audio also while nothing is drawn.
  const std::pair<const char*, const char*> options[] = {
      {"vo", "null"},   {"aid", "no"},  {"audio", "no"},       {"pause", "yes"},
      {"idle", "yes"},  {"keep-open", "yes"}, {"hwdec", "no"},
  };
  // Set between create() and initialize(), so the engine already starts paused, silent and without
  // an output.
  for (const auto& [name, value] : options) api->set_option_string(mpv_, name, value);
  if (api->initialize(mpv_) < 0) {
    Log::e(QStringLiteral("video: the engine did not start for %1").arg(file_));
    api->terminate_destroy(mpv_);
    // With the handle null again, the destructor, drain() and setPause() skip the engine that is
    // already destroyed.
    mpv_ = nullptr;
    finish(false);
    return;
  }
  // libmpv calls this from threads of its own and allows no API calls inside it, so it only queues
  // drain().
  api->set_wakeup_callback(
      mpv_,
      [](void* self) {
        auto* c = static_cast<VideoController*>(self);
        QMetaObject::invokeMethod(c, [c] { c->drain(); }, Qt::QueuedConnection);
      },
      this);
  const QByteArray path = file_.toUtf8();
  const char* args[] = {"loadfile", path.constData(), nullptr};
  // This only starts the load. The outcome arrives in drain() as FILE_LOADED or END_FILE, and
  // finish() runs from there.
  api->command(mpv_, args);
}

void VideoController::drain() {
  if (!mpv_) return;
  // One wakeup can stand for several events, so the queue is read until it is empty. The timeout
  // of 0 keeps wait_event() from blocking the interface.
  for (;;) {
    mpv_event* event = mpv()->wait_event(mpv_, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    switch (event->event_id) {
      case MPV_EVENT_FILE_LOADED:
        finish(true);
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<mpv_event_end_file*>(event->data);
        // An end of file counts as a failed open only before the load has succeeded; later ones
        // leave the state as it is.
        if (!initialized_ && end && end->reason == MPV_END_FILE_REASON_ERROR) {
          Log::e(QStringLiteral("video: cannot open %1: %2")
                     .arg(file_, QString::fromUtf8(mpv()->error_string(end->error))));
          finish(false);
        }
        break;
      }
      case MPV_EVENT_PLAYBACK_RESTART:
        // The engine sends this event once a seek has completed. Exchanging the flag makes
        // restart() resume playback once; after an ordinary seek, a paused video stays paused.
        if (std::exchange(restartPending_, false)) setPause(false);
        break;
      default:
        break;
    }
  }
}

// The flags are set and the list is emptied before any callback runs, so a callback that calls
// initialize() again is answered at once and does not change the vector being walked. Views hear
// of it last, through the signal, and then settle the render context.
void VideoController::finish(bool ok) {
  loading_ = false;
  initialized_ = ok;
  failed_ = !ok;
  auto waiting = std::exchange(waiting_, {});
  for (auto& done : waiting) done(ok);
  Q_EMIT initializedChanged(ok);
}

// playing_ records what was last asked for, even while there is no engine to tell.
void VideoController::setPause(bool pause) {
  playing_ = !pause;
  if (!mpv_) return;
  int flag = pause ? 1 : 0;
  mpv()->set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
}

void VideoController::play() { setPause(false); }
void VideoController::pause() { setPause(true); }

// Ignored until the file is loaded; VideoWidget seeks again from its initialize() callback. 83456
// ms is sent as "83.456", and "exact" lands on that time instead of the nearest keyframe.
void VideoController::seek(qint64 positionMs) {
  if (!initialized_) return;
  const QByteArray seconds = QByteArray::number(double(positionMs) / 1000.0, 'f', 3);
  const char* args[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
  mpv()->command(mpv_, args);
}

void VideoController::restart() {
  if (!initialized_) return;
  // Raised before the seek, so the event that ends the seek finds it set.
  restartPending_ = true;
  seek(0);
}

qint64 VideoController::position() const {
  if (!mpv_) return 0;
  double seconds = 0;
  if (mpv()->get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) return 0;
  return qint64(seconds * 1000);
}

void VideoController::attach(VideoView* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.emplace_back(view);
  settle();
}

void VideoController::detach(VideoView* view) {
  // Also drops entries whose view is already gone. The view's controller_ must still point here,
  // because releaseContext() needs it to switch the output.
  std::erase_if(views_, [view](const QPointer<VideoView>& v) { return !v || v == view; });
  if (owner_ == view) {
    view->releaseContext();
    owner_ = nullptr;
  }
  settle();
}

void VideoController::settle() {
  std::erase_if(views_, [](const QPointer<VideoView>& v) { return !v; });
  if (!initialized_ || !mpv()) return;
  // The view in front, else the newest; one that is not ready yet leaves
  // the context where it is until its OpenGL is.
  VideoView* chosen = nullptr;
  // A later view replaces the choice if it is in front or if the choice so far is not. With A in
  // front and B, C behind, A stays; with none in front, the last one, C, wins.
  for (const QPointer<VideoView>& v : views_)
    if (!chosen || v->isInFront() || !chosen->isInFront()) chosen = v;
  if (!chosen || !chosen->isValid() || chosen == owner_) return;
  // The old context goes first because a handle can have only one. If the new one cannot be
  // created, owner_ is null and the next settle() tries again.
  if (owner_) owner_->releaseContext();
  owner_ = chosen->createContext() ? chosen : nullptr;
}

// ---------------------------------------------------------------------------
// VideoSurfaces

VideoSurfaces::~VideoSurfaces() = default;

VideoController* VideoSurfaces::current() { return qobject_cast<VideoController*>(library::videoProvider().read()); }

void VideoSurfaces::play() {
  if (auto* v = current()) v->play();
}

void VideoSurfaces::pause() {
  if (auto* v = current()) v->pause();
}

void VideoSurfaces::seek(qint64 positionMs) {
  if (auto* v = current()) v->seek(positionMs);
}

void VideoSurfaces::restart() {
  if (auto* v = current()) v->restart();
}

void VideoSurfaces::open(const QString& file) {
  // Fetched before set(), since current() answers with the new controller afterwards.
  VideoController* old = current();
  if (old) old->pause();
  library::videoProvider().set(new VideoController(file));
  // Watchers have let go of the old one by now; its engine stops later.
  if (old) old->deleteLater();
}

void VideoSurfaces::close() {
  VideoController* old = current();
  if (old) old->pause();
  library::videoProvider().set(nullptr);
  library::videoStatusProvider().set(library::VideoStatus::hide);
  if (old) old->deleteLater();
}

// ---------------------------------------------------------------------------
// VideoView

VideoView::VideoView(QWidget* parent) : QOpenGLWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

VideoView::~VideoView() {
  // Done in this destructor because freeing the context needs makeCurrent(), which works only
  // while the QOpenGLWidget base is whole. The second release returns at once if detach() has
  // already freed the context.
  if (controller_) controller_->detach(this);
  releaseContext();
}

void VideoView::setController(VideoController* controller) {
  if (controller_ == controller) {
    if (controller_) controller_->settle();
    return;
  }
  // detach() comes before controller_ changes, so the context is released against the engine it
  // was made for.
  if (controller_) {
    disconnect(controller_, nullptr, this, nullptr);
    controller_->detach(this);
  }
  releaseContext();
  controller_ = controller;
  if (!controller_) return;
  // Covers a file still loading: attach() cannot give out a context until the controller is
  // initialized, so the signal asks again.
  connect(controller_, &VideoController::initializedChanged, this, [this](bool ok) {
    if (ok && controller_) controller_->settle();
  });
  controller_->attach(this);
}

void VideoView::initializeGL() {
  // settle() passes over a view whose OpenGL is not ready, so the request is repeated from here.
  if (controller_) controller_->settle();
}

bool VideoView::createContext() {
  if (context_) return true;
  if (!controller_ || !controller_->isInitialized() || !mpv()) return false;
  makeCurrent();
  mpv_opengl_init_params gl{&procAddress, nullptr};
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv()->render_context_create(&context_, controller_->handle(), params) < 0) {
    Log::e(QStringLiteral("video: no render context for %1").arg(controller_->file()));
    context_ = nullptr;
    doneCurrent();
    return false;
  }
  // The callback may come from another thread, where a widget must not be touched; the repaint is
  // queued instead.
  mpv()->render_context_set_update_callback(
      context_,
      [](void* self) {
        auto* view = static_cast<VideoView*>(self);
        QMetaObject::invokeMethod(view, [view] { view->update(); }, Qt::QueuedConnection);
      },
      this);
  mpv()->set_property_string(controller_->handle(), "vo", "libmpv");
  // A new output draws the next frame decoded: a paused picture (or one
  // kept at the end) would never come. A seek to where it stands decodes
  // it again for this view.
  int paused = 0;
  if (mpv()->get_property(controller_->handle(), "pause", MPV_FORMAT_FLAG, &paused) >= 0 && paused) {
    const char* again[] = {"seek", "0", "relative+exact", nullptr};
    mpv()->command(controller_->handle(), again);
  }
  doneCurrent();
  update();
  return true;
}

void VideoView::releaseContext() {
  if (!context_) return;
  // The output goes to "null" first: freeing the context of the running
  // libmpv output would drop the video track (and end the file), so the
  // next view would find nothing to draw.
  if (controller_ && controller_->handle()) mpv()->set_property_string(controller_->handle(), "vo", "null");
  // Freeing deletes OpenGL objects, so the context they were created in must be current.
  makeCurrent();
  mpv()->render_context_set_update_callback(context_, nullptr, nullptr);
  mpv()->render_context_free(context_);
  context_ = nullptr;
  doneCurrent();
  update();
}

void VideoView::paintGL() {
  QOpenGLFunctions* f = context()->functions();
  f->glClearColor(0, 0, 0, 1);
  f->glClear(GL_COLOR_BUFFER_BIT);
  if (!context_) return;
  const qreal dpr = devicePixelRatioF();
  // The widget draws into its own framebuffer, not framebuffer 0, and libmpv wants device pixels:
  // 640x360 at a ratio of 1.5 is 960x540.
  mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * dpr), int(height() * dpr), 0};
  int flip = 1;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
      {MPV_RENDER_PARAM_FLIP_Y, &flip},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv()->render_context_render(context_, params);
  ++frames_;
}

// ---------------------------------------------------------------------------
// VideoWidget

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VideoWidget"));
  auto again = [this](const auto&) { rebuild(); };
  library::videoProvider().watch(this, again);
  library::videoStatusProvider().watch(this, again);
  library::openListProvider().watch(this, again);
  rebuild();
}

void VideoWidget::sync(VideoController* video) {
  if (!video) return;
  auto& player = play_service::player();
  // Seeks first, so playback resumes from the audio position.
  video->seek(player.position());
  if (library::videoStatusProvider().read() != library::VideoStatus::hide && player.playing()) video->play();
  else video->pause();
}

void VideoWidget::rebuild() {
  ++syncs_;
  VideoController* video = VideoSurfaces::current();
  if (!video || video->isInitialized()) {
    sync(video);
  } else {
    // The position is read when the load completes, not when it was asked for, so audio that moved
    // on meanwhile is still matched.
    QPointer<VideoController> guard(video);
    video->initialize([guard](bool ok) {
      if (ok && guard) sync(guard);
    });
  }
  // Drawn only while the panel is open and a video is open.
  const bool draw = library::openListProvider().read() && video;
  // The status plays no part here: a hidden video keeps its view and is merely paused.
  if (!draw) {
    // The panel closes on clicks, maybe with the picture under the pointer.
    kit::retire(view_);
    update();
    return;
  }
  if (!view_) {
    view_ = new VideoView(this);
    supply::buildHero(view_, QStringLiteral("video_player"));
    view_->show();
  }
  view_->setController(video);
  layoutView();
}

void VideoWidget::setOpacity(double opacity) {
  opacity_ = opacity;
  update();
}

void VideoWidget::resizeEvent(QResizeEvent*) { layoutView(); }

void VideoWidget::layoutView() {
  if (!view_) return;
  // 16:9 inside the box, corners of radius 10.
  double w = width(), h = w * 9.0 / 16.0;
  // A box of 800x300 would need a height of 450, so the height becomes 300 and the width 533. A
  // box of 400x400 keeps its width and gets a height of 225.
  if (h > height()) {
    h = height();
    w = h * 16.0 / 9.0;
  }
  const QRect r(int((width() - w) / 2), int((height() - h) / 2), int(w), int(h));
  view_->setGeometry(r);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, r.width(), r.height()), 10, 10);
  view_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

// The view's mask cuts whole pixels, so the same rounded shape is painted antialiased in black
// beneath it. opacity_ applies to this shape.
void VideoWidget::paintEvent(QPaintEvent*) {
  if (!view_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(view_->geometry()), 10, 10);
  p.fillPath(rounded, Qt::black);
}
