/*
 * Shows the playing track on black, as video or as its cover, with a playback bar, a close button
 * and a volume readout on top. `FullScreen` rebuilds the picture when the video or the track
 * changes and keeps it at the bottom of the stack, while one fade value shows and hides the close
 * button and the bar together. The bar's `refresh` derives what it shows from shared providers;
 * its slider writes to them during a drag, and the player moves only when the drag ends. A wheel
 * step changes the volume and raises the flag that `VolumeIndicator` follows.
 */
#include "ui/screens/lyric/full_screen.h"

#include "ui/kit/retire.h"
#include "lyrics/lyric_tool.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/log.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/screens/now_playing/video_widget.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/icon_button.h"
#include "ui/shared/widgets/play_button.h"
#include "ui/kit/material/paint.h"
#include "ui/screens/lyric/pointer_fade.h"
#include "ui/shared/window_tool.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "playback/volume.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "ui/shared/supply/track_summary.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace full_screen {

// The status is set before going back, so the page that returns already finds the video marked as
// shown.
void exit() {
  library::videoStatusProvider().set(library::VideoStatus::show);
  rootRouter().back();
}

// Muted reads as 0 % whatever the stored volume is. The conversion drops a fraction and does not
// round.
QString volumeText() {
  const auto& volume = lumo::volumeProvider().notifier();
  return QString::number(volume.muted() ? 0 : int(volume.value())) + QLatin1Char('%');
}

}  // namespace full_screen

namespace {

// Needs both a video in the library state and a video hook to drive it. The calls on the hook in
// these classes are made only after this check.
bool hasVideo() { return library::videoProvider().read() != nullptr && play_service::hooks()->video != nullptr; }

// A frosted pane: the surface at 18 % with a 1 px on-surface border at 38 %.
void paintFrost(QPainter& p, const QRectF& r) {
  const auto& scheme = Theme::scheme();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half pixel inset puts the 1 px border on whole pixels: on a pane from 0 to 300 the line
  // runs at 0.5 and 299.5 and covers the outermost pixel on each side.
  path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), luRadius(), luRadius());
  p.fillPath(path, kit::withOpacity(scheme.surface, 0.18));
  p.setPen(QPen(kit::withOpacity(scheme.onSurface, 0.38), 1));
  p.drawPath(path);
}

kit::Button* skipButton(const IconData& icon, std::function<void()> onTap, const QString& name) {
  auto* b = kit::playButton(icon, std::move(onTap), 0);
  b->setObjectName(name);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------

FullScreenBar::FullScreenBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FullScreenBar"));
  // The bar is still hidden here, so Qt holds the resize event back until it is shown, and by then
  // the slider and buttons that `resizeEvent` uses exist.
  setFixedSize(300, 80);
  kit::followTheme(this);
  slider_ = new SeekSlider(this);
  slider_->setObjectName(QStringLiteral("fullScreenSlider"));
  slider_->setOnDark(true);
  connect(slider_, &SeekSlider::dragStarted, this, &FullScreenBar::dragStarted);
  connect(slider_, &SeekSlider::changed, this, &FullScreenBar::dragMoved);
  connect(slider_, &SeekSlider::dragEnded, this, &FullScreenBar::dragEnded);

  buttons_ = new QWidget(this);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(skipButton(Icons::skipPrevious, [] { play_service::previous(); }, QStringLiteral("previousButton")));
  auto* play = new PlayButton(0);
  play->setObjectName(QStringLiteral("playButton"));
  row->addWidget(play);
  row->addWidget(skipButton(Icons::skipNext, [] { play_service::next(); }, QStringLiteral("nextButton")));

  // Each source calls the same full refresh, so no handler has to know which part of the bar
  // depends on it.
  lumo::playerPositionProvider().watch(this, [this](const auto&) { refresh(); });
  lumo::playerDurationProvider().watch(this, [this](const auto&) { refresh(); });
  lumo::lyricProvider().watch(this, [this](const auto&) { refresh(); });
  play_seek_widget::sliderProvider().watch(this, [this](const auto&) { refresh(); });
  refresh();
}

// Can run at any time and as often as needed, since it computes everything afresh from the
// providers. The lyric provider must hold a tool by then, because it is read even when the
// duration is 0.
void FullScreenBar::refresh() {
  const qint64 position = lumo::playerPositionProvider().read();
  const qint64 duration = lumo::playerDurationProvider().read();
  const auto& tool = *lumo::lyricProvider().read();
  slider_->setDivisions(play_seek_widget::divisions(tool, duration));
  slider_->setLabel(tool.sliderLabel());
  // The slider is left alone while the hand holds it, or a position update would pull the knob
  // away. `dragging_` outlasts the hand by the hold time, so `sliderValue` can tell a drag that
  // has just ended from plain playback.
  if (!slider_->isDragging())
    slider_->setValue(play_seek_widget::sliderValue(dragging_, play_seek_widget::sliderProvider().read(), position,
                                                    duration));
  // Both times are cut to whole seconds: 65,000 of 200,000 ms gives 65 s elapsed and 135 s
  // remaining. A position past the duration counts as 0 remaining, never as a negative time.
  elapsed_ = minuteString(int(position / 1000));
  remaining_ = QStringLiteral("-") + minuteString(int(std::max<qint64>(0, duration - position) / 1000));
  update();
}

void FullScreenBar::dragStarted(double v) {
  play_seek_widget::sliderProvider().set(v);
  dragging_ = true;
}

void FullScreenBar::dragMoved(double v) {
  dragging_ = true;
  const qint64 duration = lumo::playerDurationProvider().read();
  // Only the lyric tool follows the hand here, and the slider label is read from that tool in
  // `refresh`. The sound plays on from its old place until `dragEnded`.
  lumo::lyricProvider().read()->set(play_seek_widget::draggedPosition(v, duration));
  play_seek_widget::sliderProvider().set(v);
  refresh();
}

// Keeps `dragging_` set for the hold time after the release and seeks in the meantime, so
// positions reported around the seek are still handled as part of the drag.
void FullScreenBar::dragEnded(double v) {
  dragging_ = true;
  // The page can be closed during the hold; the guarded pointer turns the late call into nothing
  // then.
  QPointer<FullScreenBar> self(this);
  Debouncer::call(
      [self] {
        if (!self) return;
        self->dragging_ = false;
        self->refresh();
      },
      full_screen::kHoldAfterDragMs, QStringLiteral("changeSeek"));
  const qint64 duration = lumo::playerDurationProvider().read();
  const qint64 position = lumo::playerPositionProvider().read();
  // Worked out once, so that the video and the player are sent to the same place.
  const qint64 target =
      play_seek_widget::dragEndTarget(v, duration, position, *lumo::lyricProvider().read());
  // The player itself, not play_service::seek, which would start a paused player.
  if (hasVideo()) play_service::hooks()->video->seek(target);
  play_service::player().seek(target);
  refresh();
}

// At 300 by 80 the slider takes 268 by 28 at (16, 8). A button row of 120 by 36 then goes to x 90
// and y 36, right where the slider ends.
void FullScreenBar::resizeEvent(QResizeEvent*) {
  // 16 left and right, 8 above and below; the slider above, the row below.
  slider_->setGeometry(16, 8, width() - 32, 28);
  const QSize b = buttons_->sizeHint();
  buttons_->setGeometry((width() - b.width()) / 2, height() - 8 - b.height(), b.width(), b.height());
}

void FullScreenBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFrost(p, QRectF(rect()));
  p.setFont(TextStyles::playpositionTitle().font());
  p.setPen(Qt::white);
  // The times share the buttons' row, one at each end, 24 px in from the sides of the bar.
  const QRectF row(16 + 8, height() - 8 - buttons_->height(), width() - 32 - 16, buttons_->height());
  p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, elapsed_);
  p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, remaining_);
}

// ---------------------------------------------------------------------------

VolumeIndicator::VolumeIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("volumeIndicator"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedHeight(48);
  kit::followTheme(this);
  animation_.setDuration(100);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
  });
  // Turning the direction is enough while the fade runs, and it then goes back from where it is. A
  // stopped fade is started only if it has some way to go; starting it at its end would play it
  // over again.
  auto follow = [this](bool shown) {
    showing_ = shown;
    animation_.setDirection(shown ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (animation_.state() != QAbstractAnimation::Running && ((shown && opacity_ < 1) || (!shown && opacity_ > 0)))
      animation_.start();
  };
  lumo::showVolumeProvider().watch(this, follow);
  lumo::volumeProvider().watch(this, [this](bool) { update(); });
  // Takes up the flag as it stands now, in case the volume is already on show when the page opens.
  follow(lumo::showVolumeProvider().read());
}

void VolumeIndicator::paintEvent(QPaintEvent*) {
  // The indicator is never hidden as a widget; at opacity 0 it just paints nothing.
  if (opacity_ <= 0) return;
  QPainter p(this);
  p.setOpacity(opacity_);
  const QFont font = TextStyles::searchTitle().font();
  const QString text = full_screen::volumeText();
  const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
  // Icon, gap and text; the pane adds 16 on each side. A text 36 wide gives 64 of content and a
  // pane of 96, which in a width of 800 starts at 352, with the icon at 368 and the text at 396.
  const double contentWidth = 24 + 4 + textWidth;
  const QRectF pane((width() - contentWidth) / 2 - 16, 0, contentWidth + 32, height());
  paintFrost(p, pane);
  const bool muted = lumo::volumeProvider().notifier().muted();
  const QImage icon = icons::render(muted ? Icons::volumeOff : Icons::volumeUp, 24, Qt::white, devicePixelRatioF());
  p.drawImage(QRectF(pane.left() + 16, (height() - 24) / 2.0 + 2, 24, 24), icon);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(pane.left() + 16 + 24 + 4, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---------------------------------------------------------------------------

void FullScreen::registerPage() {
  // Ties the route name to a maker of new pages, so it has to run before that route is opened.
  // Each call makes a fresh page without a parent.
  pageRegistry().insert(QStringLiteral("FullScreen"), [](const RouteState&) { return new FullScreen; });
}

FullScreen::FullScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FullScreen"));
  // Tells Qt not to clear the background first; `paintEvent` keeps its side by filling the exposed
  // area with black.
  setAttribute(Qt::WA_OpaquePaintEvent);
  controlsLayer_ = new QWidget;
  controlsLayer_->setObjectName(QStringLiteral("fullScreenControls"));

  gestures::GestureCallbacks c;
  c.supportedDevices = {gestures::DeviceKind::mouse};
  // Starts the video only while the player itself is playing, so a tap never sets a paused track
  // going.
  c.onTapUp = [](const gestures::TapUpDetails&) {
    if (play_service::player().playing() && hasVideo()) play_service::hooks()->video->play();
  };
  c.onSecondaryTapUp = [](const gestures::TapUpDetails&) { full_screen::exit(); };
  c.onBackTapUp = [](const gestures::TapUpDetails&) { full_screen::exit(); };
  // The video is paused when the drag call on the top strip returns true. The tap handler above
  // can play it again, as can a rebuild of the picture.
  c.onPanStart = [](const gestures::DragStartDetails&) {
    if (window_tool::dragFromTopStrip() && hasVideo()) play_service::hooks()->video->pause();
  };
  layer_ = new GestureDetector(controlsLayer_, c, this);
  layer_->setObjectName(QStringLiteral("fullScreenGestures"));

  fade_ = new PointerFade(this, full_window::controlsFadeMs());
  close_ = full_window::closeButton([] { full_screen::exit(); }, controlsLayer_);
  bar_ = new FullScreenBar(controlsLayer_);
  // A graphics effect can belong to only one widget, so the button and the bar each need their
  // own, driven by the same value. Setting another effect on either would delete the one the
  // handler below still uses.
  auto* closeOpacity = new QGraphicsOpacityEffect(close_);
  auto* barOpacity = new QGraphicsOpacityEffect(bar_);
  for (auto* e : {closeOpacity, barOpacity}) e->setOpacity(0);
  close_->setGraphicsEffect(closeOpacity);
  bar_->setGraphicsEffect(barOpacity);
  close_->setVisible(false);
  bar_->setVisible(false);
  connect(fade_, &PointerFade::changed, this, [this, closeOpacity, barOpacity](double v) {
    closeOpacity->setOpacity(v);
    barOpacity->setOpacity(v);
    // At 0 the controls are hidden outright and not merely transparent, so they cannot catch
    // clicks meant for the picture.
    close_->setVisible(v > 0);
    bar_->setVisible(v > 0);
  });
  volume_ = new VolumeIndicator(this);

  // Comes after the gesture layer, the bar and the volume readout are made, because
  // `placeControls` at its end uses all three.
  buildPicture();
  library::videoProvider().watch(this, [this](QObject*) { buildPicture(); });
  lumo::playProvider().watch(this, [this](const Audio&) { buildPicture(); });
  setMouseTracking(true);
}

// Starts over from an empty picture each time. The cover is used when there is no video, and also
// when no video surface is current.
void FullScreen::buildPicture() {
  kit::retire(picture_);
  showsVideo_ = hasVideo();
  // Brings a video that was paused, or has only just arrived, into step with a player that is
  // already playing.
  if (showsVideo_ && play_service::player().playing()) play_service::hooks()->video->play();
  if (auto* controller = VideoSurfaces::current(); showsVideo_ && controller) {
    // The video fills the view; this view in front takes the render context
    // over from the panel's, and the panel's takes it back when it goes.
    auto* video = new VideoView;
    video->setInFront(true);
    video->setController(controller);
    picture_ = supply::buildHero(video, QStringLiteral("video_player"));
    picture_->setParent(this);
    picture_->setObjectName(QStringLiteral("fullScreenPicture"));
  } else {
    // Track and side length are read once, so the cover keeps this size until the next rebuild.
    const Audio track = lumo::playProvider().read();
    const double side = lumo::playWidthProvider().read();
    picture_ = supply::buildHero(supply::buildImage(track, side, luRadius()), QStringLiteral("video_player"));
    picture_->setParent(this);
    picture_->setObjectName(QStringLiteral("fullScreenPicture"));
    picture_->setFixedSize(int(side), int(side));
  }
  picture_->show();
  // A new child lands on top of its siblings, so without this each rebuilt picture would cover the
  // controls.
  picture_->lower();
  placeControls();
}

void FullScreen::placeControls() {
  if (picture_ && showsVideo_) picture_->setGeometry(rect());
  else if (picture_) picture_->move((width() - picture_->width()) / 2, (height() - picture_->height()) / 2);
  layer_->setGeometry(rect());
  volume_->setGeometry(0, 24, width(), 48);
  // Centred, 32 px above the lower edge: on a page of 1280 by 720 the 300 by 80 bar goes to (490,
  // 608).
  bar_->move((width() - bar_->width()) / 2, height() - 32 - bar_->height());
  volume_->raise();
}

void FullScreen::resizeEvent(QResizeEvent*) { placeControls(); }

void FullScreen::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), Qt::black);
}

void FullScreen::wheelEvent(QWheelEvent* e) {
  // Wheel up raises, anything else lowers, one step of 5.
  lumo::volumeProvider().notifier().setVolume(e->angleDelta().y() > 0);
  // Each step raises the flag again and renews the delayed hiding under the same key, so the
  // readout stays through a run of steps and goes only after the last one.
  lumo::showVolumeProvider().set(true);
  Debouncer::call([] { lumo::showVolumeProvider().set(false); }, full_screen::kVolumeShownMs,
                  QStringLiteral("volumeWidget"));
  // Stops the wheel event here, so it is not passed on to a parent that might scroll.
  e->accept();
}
