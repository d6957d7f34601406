/*
 * Builds the lyrics page: cover and transport controls on the left, the lyrics or a placeholder on
 * the right, over a slowly drifting mesh of the player's colours. Providers feed it: the player
 * state starts and stops the mesh, the colours repaint the mesh and recolour what lies on it, and
 * the lyric provider picks the right-hand widget. Taps and drags go the other way, to
 * play_service, the volume notifier or the root router. The page stacks the background, the
 * gesture layer with the content, and the close button, in that order.
 */
#include "ui/screens/lyric/lyric_page.h"

#include "ui/kit/retire.h"
#include "lyrics/lyric_tool.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "playback/play_link.h"
#include "ui/kit/frame_clock.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/screens/lyric/lyric_view.h"
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/icon_button.h"
#include "ui/shared/widgets/play_button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/screens/lyric/pointer_fade.h"
#include "ui/shared/window_tool.h"
#include "ui/screens/now_playing/playlist_button.h"
#include "playback/play_service.h"
#include "playback/volume.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace lyric_page {

// Brings the shared list to exactly four swatches and stores it back, so random fillers stay the
// same for later callers. Two swatches gain two random ones; six are cut to the first four. A list
// that already has four is not written, which ends the round when a watcher of this provider calls
// here.
QList<QColor> getColors() {
  auto& provider = play_service::colorsProvider();
  QList<material_color::MaterialSwatch> swatches = provider.read();
  const auto before = swatches.size();
  auto* random = QRandomGenerator::global();
  while (swatches.size() < 4)
    swatches << ColorEx::material(QColor(random->bounded(256), random->bounded(256), random->bounded(256)));
  if (swatches.size() > 4) swatches = swatches.mid(0, 4);
  if (swatches.size() != before) provider.set(swatches);
  QList<QColor> colors;
  for (const auto& s : swatches) colors << s.primary;
  return colors;
}

// Judges a colour by its worst contrast over the list, since any of the colours may lie under the
// text: ratios of 5, 4, 2.5 and 6 count as 2.5. An accent below 3, the WCAG minimum for large
// text, gives way to a surface text colour.
QColor largeTextColor(const QList<QColor>& colors) {
  const auto& scheme = Theme::scheme();
  if (colors.isEmpty()) return scheme.primary;
  const auto worst = [&colors](const QColor& c) {
    double w = 21;
    for (const QColor& b : colors) w = std::min(w, kit::contrastRatio(c, b));
    return w;
  };
  const QColor accent = kit::mostLegible({scheme.primary, scheme.inversePrimary}, colors);
  if (worst(accent) >= 3.0) return accent;
  return kit::mostLegible({scheme.onSurface, scheme.onInverseSurface}, colors);
}

// Takes down both panels before the route changes; the page's right click and the mouse's back
// button come through here.
void back() {
  playlist_button::removeOverlay();
  lyrics_button::removeOverlay();
  rootRouter().back();
}

}  // namespace lyric_page

// ---------------------------------------------------------------------------

MeshBackground::MeshBackground(QList<QColor> colors, QWidget* parent) : QWidget(parent), colors_(std::move(colors)) {
  setObjectName(QStringLiteral("MeshBackground"));
  // Holds because paintEvent covers the whole dirty area with an image without alpha; Qt then
  // skips clearing the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // One image must span a whole number of clock frames lasting exactly kFrameMs, or t_ would drift
  // away from real time.
  static_assert(kClockFramesPerFrame * 1000 == kFrameMs * kit::FrameClock::kFramesPerSecond);
  play_service::playerStatesProvider().watch(this, [this](const play_service::PlayerState&) { follow(); });
  // A late wake-up skips frames of the clock: a new image is due in the
  // first frame heard of each run of kClockFramesPerFrame, not only on the
  // run's first frame.
  connect(&kit::frameClock(), &kit::FrameClock::ticked, this, [this](qint64 frame) {
    // Integer division names the run. If a run were 4 frames, frames 9 and 11 would both be run 2,
    // and the second is ignored.
    if (!moving_ || frame / kClockFramesPerFrame == shownRun_) return;
    shownRun_ = frame / kClockFramesPerFrame;
    // Time moves by one step per image, so after missed runs the mesh goes on from where it was
    // instead of jumping.
    t_ += kFrameMs / 1000.0;
    image_ = QImage();
    update();
  });
}

void MeshBackground::setColors(QList<QColor> colors) {
  if (colors == colors_) return;
  colors_ = std::move(colors);
  image_ = QImage();
  update();
}

// Depends on nothing but its arguments. Each pixel is an average of the colours, weighted by
// nearness to their points.
QImage MeshBackground::frame(const QList<QColor>& colors, double t) {
  QImage small(kImageSize, QImage::Format_RGB32);
  const int n = static_cast<int>(colors.size());
  if (n == 0) {
    small.fill(Qt::black);
    return small;
  }
  // Each colour is a field around a point that wanders on its own slow path.
  struct Point {
    double x, y;
  };
  QList<Point> points;
  for (int k = 0; k < n; ++k) {
    // Speeds in radians per second differ by colour and axis, so the points do not move in step.
    // For k = 0, x takes 2 pi / 0.09, about 70 s, for a full swing.
    const double a = 0.09 + 0.03 * k, b = 0.07 + 0.025 * (3 - k);
    points.append({0.5 + 0.4 * std::sin(t * a + k * 1.7), 0.5 + 0.4 * std::cos(t * b + k * 2.3)});
  }
  for (int y = 0; y < kImageSize.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
    const double v = (y + 0.5) / kImageSize.height();
    for (int x = 0; x < kImageSize.width(); ++x) {
      const double u = (x + 0.5) / kImageSize.width();
      double r = 0, g = 0, bl = 0, sum = 0;
      for (int k = 0; k < n; ++k) {
        const double dx = u - points[k].x, dy = v - points[k].y;
        // The 0.01 keeps the weight finite at the point itself. There it is 1 / (0.01 * 0.1) =
        // 1000, against about 7.5 at a distance of 0.5, so a colour dominates near its point.
        const double d2 = dx * dx + dy * dy + 0.01;
        const double w = 1.0 / (d2 * std::sqrt(d2));
        r += w * colors[k].redF();
        g += w * colors[k].greenF();
        bl += w * colors[k].blueF();
        sum += w;
      }
      line[x] = qRgb(int(255 * r / sum), int(255 * g / sum), int(255 * bl / sum));
    }
  }
  return small;
}

// Runs on show, on hide and on each player state, often with nothing changed; exchange() yields
// the earlier state, so a real start can be told from a repeat.
void MeshBackground::follow() {
  // A paused player holds the page still: each frame repaints the whole page.
  const bool was = std::exchange(moving_, isVisible() && play_service::playerStatesProvider().read().playing);
  // Counts the current run as shown, so the first step after a start comes with the next run and
  // not at once.
  if (moving_ && !was) shownRun_ = kit::frameClock().frame() / kClockFramesPerFrame;
  if (moving_) kit::frameClock().hold(this);
  else kit::frameClock().release(this);
}

// Qt has updated isVisible() by the time these events arrive, so follow() reads the new state.
void MeshBackground::showEvent(QShowEvent*) { follow(); }
void MeshBackground::hideEvent(QHideEvent*) { follow(); }

void MeshBackground::paintEvent(QPaintEvent* e) {
  // The sizes differ after a resize, or when a new frame or new colours have emptied the cached
  // image.
  if (image_.size() != size()) {
    // Drawn small, scaled up once per frame; repaints in between only copy.
    // The painter's bilinear scaling: a third of QImage::scaled's time for
    // this 20-fold enlargement, and the fields are soft either way.
    image_ = QImage(size(), QImage::Format_RGB32);
    QPainter scale(&image_);
    scale.setRenderHint(QPainter::SmoothPixmapTransform);
    scale.drawImage(QRectF(image_.rect()), frame(colors_, t_));
  }
  QPainter p(this);
  p.drawImage(e->rect(), image_, e->rect());
}

// ---------------------------------------------------------------------------

namespace {

kit::Button* whiteIcon(const IconData& icon, std::function<void()> onTap, double size, double padding) {
  kit::IconButtonOptions o;
  o.color = QColor(Qt::white);
  o.size = size;
  o.padding = QMarginsF(padding, padding, padding, padding);
  return kit::Button::icono(icon, std::move(onTap), o);
}

// The page's play button: a spinner while loading, else play, pause or replay.
QWidget* buildPlayButton(lumo::Ref& ref) {
  const auto state = ref.watch(play_service::playerStatesProvider());
  switch (PlayButton::showsFor(state)) {
    case PlayButton::Shows::spinner: {
      auto* spinner = kit::ProgressBar::circular();
      spinner->setObjectName(QStringLiteral("playSpinner"));
      return spinner;
    }
    case PlayButton::Shows::play: return whiteIcon(Icons::playArrowRounded, [] { play_service::play(); }, 48, 0);
    case PlayButton::Shows::replay: return whiteIcon(Icons::refreshRounded, [] { play_service::seek(0); }, 48, 0);
    case PlayButton::Shows::pause: return whiteIcon(Icons::pauseRounded, [] { play_service::pause(); }, 48, 0);
  }
  return nullptr;
}

// The volume slider's height: its track and the value bubble over it.
constexpr int kVolumeHeight = 48;

QLabel* smallIcon(const IconData& icon, QWidget* parent) {
  auto* label = new QLabel(parent);
  QPixmap pm = QPixmap::fromImage(icons::render(icon, 12, Qt::white, 2));
  pm.setDevicePixelRatio(2);
  label->setPixmap(pm);
  label->setFixedSize(12, 12);
  return label;
}

// The white volume slider: 0 while muted; a press or drag sets the volume
// to the value under the pointer, shown in a bubble while held. One slider
// for the page's life: the volume it changes must not rebuild it mid-drag.
SeekSlider* buildVolumeSlider(QWidget* parent) {
  auto* slider = new SeekSlider(parent);
  slider->setObjectName(QStringLiteral("volumeSlider"));
  slider->setColor(QColor(Qt::white));
  auto follow = [slider] {
    // While held, the slider keeps the pointer's value; writing back the rounded volume would make
    // it jump under the hand.
    if (!slider->isDragging()) slider->setValue(lumo::volumeProvider().notifier().displayed() / 100.0);
  };
  follow();
  lumo::volumeProvider().watch(slider, [follow](bool) { follow(); });
  auto apply = [slider](double v) {
    // The slider runs from 0 to 1 and the volume in whole percent: 0.337 becomes 34, which the
    // bubble shows too.
    const int percent = int(std::lround(v * 100));
    slider->setLabel(QString::number(percent));
    lumo::volumeProvider().notifier().setVolume(std::nullopt, double(percent));
  };
  QObject::connect(slider, &SeekSlider::changed, slider, apply);
  QObject::connect(slider, &SeekSlider::dragEnded, slider, apply);
  return slider;
}

}  // namespace

LyricOpWidget::LyricOpWidget(QWidget* parent) : QWidget(parent), seek_(new PlaySeekWidget(this)) {
  setObjectName(QStringLiteral("LyricOpWidget"));
  setFixedHeight(260);
  auto* seek = seek_;
  seek->setObjectName(QStringLiteral("PlaySeekWidget"));

  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("transportRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* queue = new PlaylistButton;
  queue->setObjectName(QStringLiteral("PlaylistButton"));
  queue->setFixedSize(32, 32);
  auto* previous = whiteIcon(Icons::skipPrevious, [] { play_service::previous(); }, 32, 8);
  previous->setObjectName(QStringLiteral("previousButton"));
  auto* play = new Consumer(&buildPlayButton);
  play->setObjectName(QStringLiteral("playButton"));
  // A fixed box keeps the row still when the button inside gives way to a spinner.
  play->setFixedSize(56, 56);
  auto* next = whiteIcon(Icons::skipNext, [] { play_service::next(); }, 32, 8);
  next->setObjectName(QStringLiteral("nextButton"));
  auto* lyrics = new LyricsButton;
  lyrics->setFixedSize(lyrics->sizeHint());
  // Five items with equal gaps between them.
  const QList<QWidget*> items{queue, previous, play, next, lyrics};
  for (int i = 0; i < items.size(); ++i) {
    if (i) layout->addStretch(1);
    layout->addWidget(items[i], 0, Qt::AlignVCenter);
  }

  auto* down = smallIcon(Icons::volumeDown, this);
  down->setObjectName(QStringLiteral("volumeDown"));
  auto* up = smallIcon(Icons::volumeUp, this);
  up->setObjectName(QStringLiteral("volumeUp"));
  auto* slider = buildVolumeSlider(this);

  auto place = [this, seek, row, down, up, slider] {
    const int w = width(), h = height();
    // The seek block ends where the transport row begins.
    seek->setGeometry(0, 16, w, h - 40 - 56 - 16);
    row->setGeometry(0, h - 40 - 56, w, 56);
    // The slider's track runs 14 px above its foot; the rest of its height
    // is the room of the value bubble, over the icons' row.
    down->move(8, h - 38);
    up->move(w - 8 - 12, h - 38);
    slider->setGeometry(0, h - kVolumeHeight, w, kVolumeHeight);
  };
  struct Resize : QObject {
    std::function<void()> f;
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false lets the widget handle the event as well. Qt sends a resize before the
      // first show, so the constructor need not call place itself.
      if (e->type() == QEvent::Resize) f();
      return false;
    }
  };
  auto* filter = new Resize;
  filter->setParent(this);
  filter->f = place;
  installEventFilter(filter);
  // The slider begins at 212, 8 px above the row's foot; raised, the row gets the presses in that
  // overlap.
  row->raise();
}

// ---------------------------------------------------------------------------

void LyricsPage::registerPage() {
  pageRegistry().insert(QStringLiteral("LyricsPage"), [](const RouteState&) { return new LyricsPage; });
}

LyricsPage::LyricsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LyricsPage"));
  // Made first, so that it lies beneath its later siblings. getColors() may write to the colours
  // provider here, before the page starts watching it.
  background_ = new MeshBackground(lyric_page::getColors(), this);

  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("lyricPageContent"));
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  const double playWidth = lumo::playWidthProvider().read();
  auto* left = new QWidget;
  left->setObjectName(QStringLiteral("lyricPageLeft"));
  // The limits follow the play width: 200 gives a left column of up to 300, a cover of 300 and a
  // right column of up to 400.
  left->setMaximumWidth(int(1.5 * playWidth));
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  cover_ = new Consumer([](lumo::Ref& ref) -> QWidget* {
    const Audio track = ref.watch(lumo::playProvider());
    const double side = 1.5 * ref.watch(lumo::playWidthProvider());
    kit::Image* cover = supply::buildImage(track, side, 20);
    // The backdrop moves under it: each of its frames repaints the cover.
    cover->keepDrawn(true);
    return supply::buildHero(cover, QStringLiteral("player_cover"));
  });
  cover_->setObjectName(QStringLiteral("lyricPageCover"));
  cover_->setFixedSize(int(1.5 * playWidth), int(1.5 * playWidth));
  column->addWidget(cover_, 0, Qt::AlignHCenter);
  op_ = new LyricOpWidget;
  column->addWidget(op_);
  // The mesh wanders: any of its colours may lie under the seek block.
  op_->seek()->setBackdrop(background_->colors());
  play_service::colorsProvider().watch(this, [this](const auto&) {
    // The mesh must take the colours first, as the next line reads them back from it. If
    // getColors() stores a changed list, this watcher may run again; that pass finds four swatches
    // and stores nothing.
    background_->setColors(lyric_page::getColors());
    op_->seek()->setBackdrop(background_->colors());
  });
  column->addStretch(1);

  right_ = new QWidget;
  right_->setObjectName(QStringLiteral("lyricPageRight"));
  right_->setMaximumWidth(int(2 * playWidth));
  auto* rightLayout = new QVBoxLayout(right_);
  rightLayout->setContentsMargins(0, 0, 0, 0);

  // Free space spread evenly around the two columns, 3 to 4.
  row->addStretch(1);
  // Of 10 shares the gaps take 1 each: 1000 px give 100, 300, 100, 400 and 100 before the columns'
  // size limits apply.
  row->addWidget(left, 3);
  row->addStretch(1);
  row->addWidget(right_, 4);
  row->addStretch(1);

  showLyric(lumo::lyricProvider().read()->hasLyric());
  lumo::lyricProvider().watch(this, [this](const lumo::LyricToolPtr& tool) { showLyric(tool->hasLyric()); });

  gestures::GestureCallbacks c;
  // Restricts the right click, the back button and the window drag below to the mouse, so touch
  // triggers none of them.
  c.supportedDevices = {gestures::DeviceKind::mouse};
  c.onSecondaryTapUp = [](const gestures::TapUpDetails&) { lyric_page::back(); };
  c.onBackTapUp = [](const gestures::TapUpDetails&) { lyric_page::back(); };
  c.onPanStart = [](const gestures::DragStartDetails&) { window_tool::dragFromTopStrip(); };
  layer_ = new GestureDetector(content_, c, this);
  layer_->setObjectName(QStringLiteral("lyricPageGestures"));

  fade_ = new PointerFade(this, full_window::controlsFadeMs());
  close_ = full_window::closeButton(
      [] {
        Debouncer::cancel();
        // Unlike a right click, the close button leaves the panels alone.
        rootRouter().back();
      },
      this);
  auto* opacity = new QGraphicsOpacityEffect(close_);
  opacity->setOpacity(0);
  close_->setGraphicsEffect(opacity);
  // Starts hidden, and the handler below hides it again at opacity 0: a transparent but visible
  // button would still take clicks.
  close_->setVisible(false);
  connect(fade_, &PointerFade::changed, this, [this, opacity](double v) {
    opacity->setOpacity(v);
    close_->setVisible(v > 0);
  });
  // Without tracking, Qt reports moves just while a mouse button is held.
  setMouseTracking(true);
}

// Swaps the right side when the answer changes; a track with lyrics following another keeps the
// same LyricView.
void LyricsPage::showLyric(bool hasLyric) {
  if (showsLyric_ == hasLyric) return;
  showsLyric_ = hasLyric;
  kit::retire(lyricSide_);
  if (hasLyric) {
    lyricSide_ = new LyricView;
  } else {
    auto* none = new QLabel(QCoreApplication::translate("Lyrics", "无歌词"));
    none->setObjectName(QStringLiteral("noLyric"));
    none->setTextFormat(Qt::PlainText);
    none->setAlignment(Qt::AlignCenter);
    none->setFont(TextStyles::lyricTitle().withSize(24).font());
    // Over the moving background, whatever the theme: a dark theme's light
    // primary on a light cover's colours could not be read.
    auto paintNone = [none, background = QPointer<MeshBackground>(background_)] {
      QPalette pal = none->palette();
      // The QPointer covers a background destroyed before the label; the empty list then yields
      // the scheme's primary.
      pal.setColor(QPalette::WindowText,
                   lyric_page::largeTextColor(background ? background->colors() : QList<QColor>()));
      none->setPalette(pal);
    };
    paintNone();
    connect(&Theme::instance(), &Theme::changed, none, paintNone);
    play_service::colorsProvider().watch(none, [paintNone](const auto&) { paintNone(); });
    lyricSide_ = none;
  }
  right_->layout()->addWidget(lyricSide_);
}

// The cast gives null while the label is shown, and noLyric() relies on that to tell the two cases
// apart.
LyricView* LyricsPage::lyricView() const { return qobject_cast<LyricView*>(lyricSide_); }
QWidget* LyricsPage::noLyric() const { return lyricView() ? nullptr : lyricSide_; }

void LyricsPage::resizeEvent(QResizeEvent*) {
  // The background and the gesture layer are in no layout, so they are sized by hand. Raising the
  // close button keeps it above the gesture layer.
  background_->setGeometry(rect());
  layer_->setGeometry(rect());
  close_->raise();
}
