/*
 * Draws and lays out the layer over the cover: a video surface above, a frosted panel with the
 * seek block below it, and buttons that fade in on hover. Two numbers steer it: reveal_, animated
 * from the video status, sets the height of the video area and so of the panel, and hover_,
 * animated from Enter and Leave, sets the buttons' opacity. Each reveal step and each resize runs
 * layoutChildren(), which works from videoArea() and panelRect(). Track, theme and layout changes
 * lead to tellSeekItsBackdrop(), which shares the picture cached by blurred() with paintEvent().
 */
#include "ui/screens/now_playing/playop_widget.h"

#include "ui/kit/retire.h"
#include "ui/shared/routers/router.h"
#include "ui/kit/theme.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/screens/now_playing/video_widget.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "foundation/placeholder_covers.h"

#include <QEnterEvent>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace playop_widget {

// The result is width divided by height: videoArea() divides the width by it to get a height. It
// runs linearly from 3 at r = 0 to 16/9 at r = 1, so an area 480 px wide grows from 160 to 270 px.
double videoAspect(double r) { return 16.0 / 9.0 + (3.0 - 16.0 / 9.0) * (1.0 - r); }

}  // namespace playop_widget

namespace {

using library::VideoStatus;

// The gap between the panel and the widget's sides and foot, and the distance of the buttons from
// the edges they sit at.
constexpr double kInset = 8;
constexpr double kTransportRow = 50;
// The opacity of the surface over the blurred cover of the frosted panel.
constexpr double kVeil = 0.18;

kit::Button* overlayButton(const IconData& icon, std::function<void()> onTap) {
  auto* b = kit::Button::icono(icon, std::move(onTap),
                               {.color = QColor(Qt::white), .radius = radiusWidtProvider().read() / 2});
  return b;
}

// Every status but hide counts as shown, so going from show to fullscreen keeps the reveal at 1.
bool videoShown() { return library::videoStatusProvider().read() != VideoStatus::hide; }

}  // namespace

PlayOpWidget::PlayOpWidget(QWidget* parent) : QWidget(parent), seek_(new PlaySeekWidget(this)) {
  setObjectName(QStringLiteral("PlayOpWidget"));
  scrape_ = overlayButton(Icons::manageSearch, [] { router().go(QStringLiteral("scrape")); });
  scrape_->setObjectName(QStringLiteral("scrapeButton"));
  enlarge_ = overlayButton(Icons::fullscreen, [] {
    if (videoShown()) {
      rootRouter().go(QStringLiteral("full_screen"));
      library::videoStatusProvider().set(VideoStatus::fullscreen);
    } else {
      rootRouter().go(QStringLiteral("lyric"));
    }
  });
  enlarge_->setObjectName(QStringLiteral("enlargeButton"));
  // applyHover() casts each button's graphics effect without a check, so the effects must be in
  // place before takeTrack() below can reach it.
  for (QWidget* b : {static_cast<QWidget*>(scrape_), static_cast<QWidget*>(enlarge_)}) {
    b->setParent(this);
    b->setGraphicsEffect(new QGraphicsOpacityEffect(b));
  }

  revealAnimation_.setEasingCurve(QEasingCurve::Linear);
  connect(&revealAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    reveal_ = v.toDouble();
    layoutChildren();
    update();
  });
  connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover_ = v.toDouble();
    applyHover();
  });
  // Set directly, without the animation, so a widget built while the video shows starts fully
  // open.
  reveal_ = videoShown() ? 1.0 : 0.0;
  library::videoStatusProvider().watch(this, [this](VideoStatus) {
    runReveal();
    rebuildVideoButton();
  });
  lumo::playProvider().watch(this, [this](const Audio& a) { takeTrack(a); });
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    // The theme's surface colour is mixed into the strips but is not part of the key, so the key
    // is cleared to force a new mix.
    seekBackdropKey_.clear();
    tellSeekItsBackdrop();
    update();
  });
  takeTrack(lumo::playProvider().read());
  applyHover();
}

void PlayOpWidget::takeTrack(const Audio& track) {
  // Stored first, since rebuildVideoButton() and the check in the load's callback read track_.
  track_ = track;
  rebuildVideoButton();
  // The backdrop of the frosted panel: the cover, loaded through the cache.
  const QString src = track.cover.value_or(QString());
  // For source types other than 0, a cover that supply::isAllowedRemoteCover() refuses is treated
  // like a missing one and gets the placeholder.
  const QString allowed = track.sourceType != 0 && !src.isEmpty() && !supply::isAllowedRemoteCover(src) ? QString() : src;
  if (allowed.isEmpty()) {
    cover_ = assets::load(lumo::kPlaceholderCover, QSize(256, 256));
    tellSeekItsBackdrop();
    update();
    return;
  }
  // The signal is connected before setFuture(), so a load that has already finished still reports.
  // As a child, the watcher goes with the widget if the load outlasts it. Until the result arrives
  // the previous cover stays.
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, allowed] {
    watcher->deleteLater();
    // Drops a slow load that belongs to an earlier track. The cover is compared, not the track, so
    // a new track with the same cover still takes the result.
    if (track_.cover.value_or(QString()) != allowed) return;
    cover_ = watcher->result();
    tellSeekItsBackdrop();
    update();
  });
  watcher->setFuture(ImageCache::instance().load(allowed, {}, QSize(256, 256)));
}

// Builds the button anew on each status or track change, as its icon is chosen at construction.
// Tracks whose sourceType is not 1 get none, and the null pointer makes the loops over the buttons
// skip it.
void PlayOpWidget::rebuildVideoButton() {
  // The video status changes from inside this button's own click.
  kit::retire(videoButton_);
  videoButton_ = nullptr;
  if (track_.sourceType != 1) {
    layoutChildren();
    return;
  }
  const bool shown = videoShown();
  videoButton_ = overlayButton(shown ? Icons::clear : Icons::playArrowRounded, [] {
    library::videoStatusProvider().set(videoShown() ? VideoStatus::hide : VideoStatus::show);
  });
  videoButton_->setObjectName(QStringLiteral("videoButton"));
  videoButton_->setParent(this);
  // The effect must be set before applyHover(), which also hides the button again when hover_ is
  // 0.
  videoButton_->setGraphicsEffect(new QGraphicsOpacityEffect(videoButton_));
  videoButton_->show();
  applyHover();
  layoutChildren();
}

// Starts from the present reveal_, so a toggle in mid-run turns back without a jump: switched off
// at 0.4, it runs from 0.4 to 0 over the full duration.
void PlayOpWidget::runReveal() {
  revealAnimation_.stop();
  revealAnimation_.setDuration(currentDurationValue() + 200);
  revealAnimation_.setStartValue(reveal_);
  revealAnimation_.setEndValue(videoShown() ? 1.0 : 0.0);
  revealAnimation_.start();
}

void PlayOpWidget::applyHover() {
  for (QWidget* b : {static_cast<QWidget*>(scrape_), static_cast<QWidget*>(enlarge_), static_cast<QWidget*>(videoButton_)}) {
    if (!b) continue;
    static_cast<QGraphicsOpacityEffect*>(b->graphicsEffect())->setOpacity(hover_);
    // Invisible buttons take no clicks.
    b->setVisible(hover_ > 0);
  }
  update();
}

void PlayOpWidget::runHover(double target) {
  hoverAnimation_.stop();
  hoverAnimation_.setDuration(std::max(1, currentDurationValue()));
  hoverAnimation_.setStartValue(hover_);
  hoverAnimation_.setEndValue(target);
  hoverAnimation_.start();
}

void PlayOpWidget::enterEvent(QEnterEvent*) { runHover(1.0); }

// Qt sends no Leave when the pointer moves onto a child widget, so the buttons stay visible while
// the pointer is on one of them or on the seek block.
void PlayOpWidget::leaveEvent(QEvent*) { runHover(0.0); }

VideoWidget* PlayOpWidget::video() const { return static_cast<VideoWidget*>(video_.data()); }

// With room to spare, total equals height() and the area starts at 0; otherwise it is centred and
// overflows both ends. Width 320 at reveal 1 gives h = 180: a height of 400 puts the top at 0, a
// height of 100 gives total 182 and top -41.
QRectF PlayOpWidget::videoArea() const {
  const double h = width() / playop_widget::videoAspect(reveal_);
  const double total = h + 2 + std::max(0.0, height() - h - 2);
  return QRectF(0, (height() - total) / 2, width(), h);
}

// For 320 by 400 at reveal 1 the top is 182 and the panel is 304 wide and 210 high. A widget too
// short for a panel gives height 0, on which paintEvent() returns early.
QRectF PlayOpWidget::panelRect() const {
  const QRectF video = videoArea();
  const double top = video.bottom() + 2;
  return QRectF(kInset, top, width() - 2 * kInset, std::max(0.0, height() - top - kInset));
}

void PlayOpWidget::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PlayOpWidget::layoutChildren() {
  const QRectF panel = panelRect();
  // The panel's foot stays clear for the transport row the now-playing
  // panel lays over it.
  seek_->setGeometry(panel.adjusted(12, 4, -12, -kTransportRow).toRect());
  const QSize b = scrape_->sizeHint();
  scrape_->setGeometry(int(kInset), int(kInset), b.width(), b.height());
  enlarge_->setGeometry(int(width() - kInset - b.width()), int(kInset), b.width(), b.height());
  if (videoButton_) {
    const QSize v = videoButton_->sizeHint();
    videoButton_->setGeometry((width() - v.width()) / 2, int(kInset), v.width(), v.height());
  }
  // The surface exists only while some of it shows; at 0 its sync stops too.
  const QRectF area = videoArea();
  if (reveal_ <= 0) {
    // The reveal's first value comes inside the video button's click.
    kit::retire(video_);
  } else {
    if (!video_) {
      video_ = new VideoWidget(this);
      // A new child starts on top of its siblings; lowering it keeps the seek block and the
      // buttons in front.
      video_->lower();
      video_->show();
    }
    auto* video = static_cast<VideoWidget*>(video_.data());
    // Scaled by r and turned about the horizontal axis: the turn shows as
    // a vertical squeeze of cos(90 (1 - r)) degrees.
    const double turn = std::cos((1.0 - reveal_) * M_PI / 2);
    // At reveal 0.5 the width is halved and the height is 0.5 * cos(45 degrees), about 0.35 of the
    // area's; the surface stays centred on the area.
    const double w = area.width() * reveal_, h = area.height() * reveal_ * turn;
    video_->setGeometry(QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h).toRect());
    video->setOpacity(reveal_);
  }
  for (QWidget* w : {static_cast<QWidget*>(scrape_), static_cast<QWidget*>(enlarge_), static_cast<QWidget*>(videoButton_)})
    if (w) w->raise();
  // Comes last, because the part of the picture to sample depends on the seek block's new
  // geometry.
  tellSeekItsBackdrop();
}

void PlayOpWidget::tellSeekItsBackdrop() {
  // Must come first: blurred() brings blurredKey_ up to date, and the key below contains it.
  const QImage& backdrop = blurred();
  const QRect under = seek_->geometry().translated(-panelRect().topLeft().toPoint()).intersected(backdrop.rect());
  const QString key = QStringLiteral("%1:%2,%3,%4x%5")
                          .arg(blurredKey_)
                          .arg(under.x())
                          .arg(under.y())
                          .arg(under.width())
                          .arg(under.height());
  // Layout runs on every reveal step; the same picture and place give the same colours, so the
  // sampling is skipped.
  if (key == seekBackdropKey_) return;
  seekBackdropKey_ = key;
  if (under.isEmpty()) {
    seek_->setBackdrop({});
    return;
  }
  // As the panel paints it: the blurred cover under a veil of the surface.
  // Four strips, for the title and times lie over different parts of it.
  const QColor veil = Theme::scheme().surface;
  QList<QColor> colors;
  for (int k = 0; k < 4; ++k) {
    // Both edges are computed from the whole width, so rounding leaves no gap between strips: 10
    // px gives edges at 0, 2, 5, 7 and 10. Below 4 px a strip can come out empty, hence the
    // minimum of 1.
    const int left = under.left() + under.width() * k / 4, right = under.left() + under.width() * (k + 1) / 4;
    const QColor mean = kit::meanColor(backdrop.copy(QRect(left, under.top(), std::max(1, right - left), under.height())));
    // Takes 0.82 of the cover and 0.18 of the surface: a mean of 0.5 under a surface of 1.0 gives
    // 0.59.
    auto mix = [](float under, float over) { return float((1 - kVeil) * under + kVeil * over); };
    colors << QColor::fromRgbF(mix(mean.redF(), veil.redF()), mix(mean.greenF(), veil.greenF()),
                               mix(mean.blueF(), veil.blueF()));
  }
  seek_->setBackdrop(colors);
}

const QImage& PlayOpWidget::blurred() {
  const QSize size = panelRect().size().toSize();
  const QString key = QStringLiteral("%1:%2x%3").arg(cover_.cacheKey()).arg(size.width()).arg(size.height());
  // With no cover or no panel area the last picture is returned as well, and it may be null, so
  // callers must allow for that.
  if (key == blurredKey_ || cover_.isNull() || size.isEmpty()) return blurred_;
  blurredKey_ = key;
  ++blurCount_;
  // The part of the cover behind the panel, blurred by shrinking it to a
  // tenth and smoothing it back up (close to a Gaussian of sigma 10 here).
  const QImage scaled = cover_.scaled(this->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Scaling to the whole widget first makes the panel show the piece of the cover that lies at its
  // own position.
  const QImage part = scaled.copy(panelRect().toRect());
  // A side under 10 px would divide to 0; the minimum keeps one pixel.
  const QSize small(std::max(1, part.width() / 10), std::max(1, part.height() / 10));
  blurred_ = part.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .scaled(part.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return blurred_;
}

void PlayOpWidget::paintEvent(QPaintEvent*) {
  const auto& s = Theme::scheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF panel = panelRect();
  if (panel.height() <= 0) return;
  // Lower corners the full radius; upper ones half of it while the video shows.
  const double radius = radiusWidtProvider().read();
  const double upper = videoShown() ? radius / 2 : radius;
  QPainterPath shape;
  shape.moveTo(panel.left() + upper, panel.top());
  shape.lineTo(panel.right() - upper, panel.top());
  shape.quadTo(panel.topRight(), QPointF(panel.right(), panel.top() + upper));
  shape.lineTo(panel.right(), panel.bottom() - radius);
  shape.quadTo(panel.bottomRight(), QPointF(panel.right() - radius, panel.bottom()));
  shape.lineTo(panel.left() + radius, panel.bottom());
  shape.quadTo(panel.bottomLeft(), QPointF(panel.left(), panel.bottom() - radius));
  shape.lineTo(panel.left(), panel.top() + upper);
  shape.quadTo(panel.topLeft(), QPointF(panel.left() + upper, panel.top()));
  p.save();
  p.setClipPath(shape);
  const QImage& backdrop = blurred();
  if (!backdrop.isNull()) p.drawImage(panel.topLeft(), backdrop);
  p.fillPath(shape, kit::withOpacity(s.surface, kVeil));
  // Drops the clip before the outline is drawn, which would otherwise lose the outer half of its
  // stroke.
  p.restore();
  p.setPen(QPen(kit::withOpacity(s.onSurface, 0.38), 1));
  p.drawPath(shape);
  // The discs behind the hover buttons (the buttons themselves are flat).
  p.setPen(Qt::NoPen);
  // The opacity effects act on the buttons alone, so the discs fade through hover_ here;
  // applyHover() asks for the repaint.
  p.setBrush(kit::withOpacity(s.surface, 0.18 * hover_));
  for (QWidget* b : {static_cast<QWidget*>(scrape_), static_cast<QWidget*>(enlarge_), static_cast<QWidget*>(videoButton_)})
    if (b && b->isVisible()) p.drawRoundedRect(QRectF(b->geometry()), radius / 2, radius / 2);
}
