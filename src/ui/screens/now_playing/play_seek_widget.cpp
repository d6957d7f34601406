/*
 * Draws a seek slider and the title, artist and times above it, and turns a drag into a seek.
 * Changes in position, duration, track, lyric tool and drag value lead to
 * PlaySeekWidget::refresh(), which caches what the texts need, feeds the slider and repaints what
 * changed. Pointer input runs the other way: the slider signals start, change and end, and the
 * widget passes them to the drag value and the lyric tool, then seeks on release. Two flags keep
 * playback from moving the thumb, the slider's while the pointer is held and the widget's for a
 * while after.
 */
#include "ui/screens/now_playing/play_seek_widget.h"

#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"
#include "ui/shared/gestures/gestures.h"
#include "ui/kit/control_kit/animation.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "foundation/unattended.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"
#include "ui/shared/supply/track_summary.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace play_seek_widget {

// The function-local static is made on first use and shared by all callers. A widget shows this
// value only while its own dragging_ is set, so a drag in one does not move the thumb of another.
lumo::StateProvider<double>& sliderProvider() {
  static lumo::StateProvider<double> provider([] { return 0.0; });
  return provider;
}

// The share of the track played, 0 to 1: 60000 of 240000 ms gives 0.25. An unknown duration (0 or
// less) gives 0 and avoids the division.
double getPlayerPositionValue(qint64 positionMs, qint64 durationMs) {
  if (durationMs <= 0) return 0.0;
  return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

double sliderValue(bool dragging, double dragged, qint64 positionMs, qint64 durationMs) {
  if (dragging) return dragged;
  // A position beyond the duration shows as 0 and not as the full track the clamp would give:
  // 200000 ms of 180000 ms puts the thumb at the start.
  if (durationMs < 1 || durationMs < positionMs) return 0.0;
  return getPlayerPositionValue(positionMs, durationMs);
}

// One step per whole second, so 215500 ms gives 215. The result 0 leaves the slider continuous,
// which is the case without lyrics or under one second.
int divisions(const lumo::LyricTool& tool, qint64 durationMs) {
  if (!tool.hasLyric() || durationMs < 1000) return 0;
  return int(durationMs / 1000);
}

qint64 draggedPosition(double v, qint64 durationMs) { return std::llround(v * double(durationMs)); }

// Chooses where a drop seeks to: the start of a lyric line when one is close to the drop, else the
// drop itself. Without lyrics it is simply the dropped position.
qint64 dragEndTarget(double v, qint64 durationMs, qint64 positionMs, lumo::LyricTool& tool) {
  const qint64 t = draggedPosition(v, durationMs);
  if (!tool.hasLyric()) return t;
  // The position the lyric tool holds goes first; the drop stands in when it has none.
  const qint64 at = tool.sliderPosition().value_or(t);
  const lumo::LyricLookup found = tool.get(std::chrono::milliseconds(at));
  lumo::LyricLinePtr line = found.line;
  const auto& lines = tool.lyric().lines();
  // Dragged backwards: the line after the one before the drop, so the drop
  // lands on what comes next rather than on what was already heard.
  if (v < getPlayerPositionValue(positionMs, durationMs) && found.index + 1 < lines.size())
    line = lines[found.index + 1];
  const qint64 lineStart = line->start.count();
  // Compares whole seconds, and a difference of 4 still snaps. A drop at 63200 ms with a line at
  // 60900 gives 3 and seeks to 60900; a line at 58000 gives 5, so the seek goes to 63200.
  return std::llabs(lineStart / 1000 - t / 1000) < 5 ? lineStart : t;
}

}  // namespace play_seek_widget

// ---------------------------------------------------------------------------
// SeekSlider

namespace {
constexpr double kThumbRadius = 6;
constexpr double kTrackHeight = 4;
}  // namespace

SeekSlider::SeekSlider(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(28);
  setCursor(Qt::PointingHandCursor);
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Emits no signal, so a position coming from the player cannot return as if the user had dragged.
void SeekSlider::setValue(double v) {
  v = std::clamp(v, 0.0, 1.0);
  if (v == value_) return;
  // Has to be taken before value_ changes, or the old thumb would not be erased.
  const QRect before = thumbSpan(value_);
  value_ = v;
  // Only the track between the old and the new thumb looks different (a
  // track a few hundred pixels long moves its thumb a pixel or two a second).
  const QRect after = thumbSpan(value_);
  if (dragging_) update();  // the halo and the bubble move with it
  else if (before != after) update(before.united(after));
}

// The pixels a thumb at `v` may touch: its radius plus one for the smoothed edge, rounded
// outwards. Moves too small to change this rectangle cause no repaint in setValue().
QRect SeekSlider::thumbSpan(double v) const {
  const QRectF track = trackRect();
  const double x = track.left() + v * track.width();
  const double reach = kThumbRadius + 1;
  return QRectF(x - reach, track.center().y() - reach, 2 * reach, 2 * reach).toAlignedRect();
}

void SeekSlider::setDivisions(int divisions) {
  if (divisions == divisions_) return;
  // The value held is not rounded to the new steps; only pointer positions are, in valueAt().
  divisions_ = std::max(0, divisions);
  update();
}

// The label is set again with every position (five times a second): only a
// change repaints, or the slider and all it lies over would repaint with
// nothing new to show.
void SeekSlider::setLabel(std::optional<QString> label) {
  if (label == label_) return;
  label_ = std::move(label);
  update();
}

void SeekSlider::setOnDark(bool onDark) {
  if (onDark == onDark_) return;
  onDark_ = onDark;
  update();
}

// Without a colour the theme's primary is looked up at paint time, so it follows a theme change.
void SeekSlider::setColor(std::optional<QColor> color) {
  if (color == color_) return;
  color_ = std::move(color);
  update();
}

// Inset by the thumb's radius so the thumb stays inside the widget at both ends: 300 pixels of
// width leave a track from 6 to 294. The centre line is fixed 14 above the bottom, so extra height
// goes above the track.
QRectF SeekSlider::trackRect() const {
  return QRectF(kThumbRadius, height() - 14 - kTrackHeight / 2, width() - 2 * kThumbRadius, kTrackHeight);
}

// Inverse of the thumb's placement, limited to the track's ends. On a 300-pixel slider x = 150
// gives 144 / 288 = 0.5, and with 215 steps that rounds to 108 / 215. A track without width gives
// 0 where the division would fail.
double SeekSlider::valueAt(double x) const {
  const QRectF track = trackRect();
  double v = track.width() > 0 ? std::clamp((x - track.left()) / track.width(), 0.0, 1.0) : 0.0;
  if (divisions_ > 0) v = std::round(v * divisions_) / divisions_;
  return v;
}

// Paints from back to front: the whole track, the played part, ticks, halo, thumb, then the
// bubble, so the thumb covers the ticks beneath it.
void SeekSlider::paintEvent(QPaintEvent*) {
  const auto& scheme = Theme::scheme();
  const QColor color = color_.value_or(scheme.primary);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = trackRect();
  const double x = track.left() + value_ * track.width();
  p.setPen(Qt::NoPen);
  QColor inactive = color;
  inactive.setAlphaF(0.24);
  p.setBrush(inactive);
  p.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), track.height()), kTrackHeight / 2,
                    kTrackHeight / 2);
  // One tick per step, as long as they stay apart enough to be told apart.
  if (divisions_ > 0 && track.width() / divisions_ >= 3) {
    QColor tick = onDark_ ? QColor(Qt::white) : scheme.onPrimary;
    tick.setAlphaF(0.54);
    p.setBrush(tick);
    // Both ends get a tick, so 90 steps draw 91. On a 288-pixel track 96 steps stand 3 apart and
    // are drawn; 215 would stand 1.3 apart and are left out.
    for (int i = 0; i <= divisions_; ++i) {
      const double tx = track.left() + track.width() * i / divisions_;
      p.drawEllipse(QPointF(tx, track.center().y()), 1, 1);
    }
  }
  if (dragging_) {
    QColor halo = color;
    halo.setAlphaF(0.12);
    p.setBrush(halo);
    p.drawEllipse(QPointF(x, track.center().y()), kThumbRadius * 2, kThumbRadius * 2);
  }
  p.setBrush(color);
  p.drawEllipse(QPointF(x, track.center().y()), kThumbRadius, kThumbRadius);
  // The value bubble above the thumb while dragging, when there is a text.
  if (dragging_ && label_ && !label_->isEmpty()) {
    const TextStyle style = TextStyles::playseekTitle();
    p.setFont(style.font());
    const QFontMetricsF fm(p.font());
    const QString text = fm.elidedText(*label_, Qt::ElideRight, std::max(40.0, width() * 0.8));
    const double w = fm.horizontalAdvance(text) + 16, h = fm.height() + 6;
    // Near the ends the bubble stops at the widget's edge instead of following the thumb. The
    // inner maximum keeps the upper limit from falling below 0, which std::clamp does not allow.
    const double left = std::clamp(x - w / 2, 0.0, std::max(0.0, width() - w));
    const QRectF bubble(left, track.top() - h - 8, w, h);
    QPainterPath path;
    path.addRoundedRect(bubble, h / 2, h / 2);
    // The tip points at the thumb even when the bubble is held back at an edge. It starts 1 pixel
    // inside the bubble, so that the union below is one shape without a seam.
    QPainterPath tip;
    tip.moveTo(x - 4, bubble.bottom() - 1);
    tip.lineTo(x + 4, bubble.bottom() - 1);
    tip.lineTo(x, bubble.bottom() + 5);
    tip.closeSubpath();
    p.setBrush(color);
    p.drawPath(path.united(tip));
    // A colour set from outside has no matching text colour in the theme, so the more legible of
    // white and a dark grey is taken.
    const QColor ink = color_ ? kit::mostLegible({QColor(Qt::white), QColor(0x21, 0x21, 0x21)}, {color})
                              : (onDark_ ? QColor(Qt::white) : scheme.onPrimary);
    p.setPen(style.color.value_or(ink));
    p.drawText(bubble, Qt::AlignCenter, text);
  }
}

void SeekSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Set before the signals go out: their handlers reach refresh(), which leaves the slider's value
  // alone only while isDragging() is true.
  dragging_ = true;
  value_ = valueAt(e->position().x());
  Q_EMIT dragStarted(value_);
  Q_EMIT changed(value_);
  update();
}

void SeekSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const double v = valueAt(e->position().x());
  // With steps, many moves round to the same value; those neither signal nor repaint.
  if (v != value_) {
    value_ = v;
    Q_EMIT changed(value_);
    update();
  }
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  // Cleared before dragEnded, so that the widget's refresh() may set the slider again; the
  // widget's own flag then holds the dropped value.
  dragging_ = false;
  value_ = valueAt(e->position().x());
  update();
  Q_EMIT dragEnded(value_);
}

// ---------------------------------------------------------------------------
// PlaySeekWidget

namespace {
constexpr double kTimeRowHeight = 20;
constexpr double kSliderHeight = 28;

QString orEmpty(const std::optional<QString>& s) { return s.value_or(QString()); }
}  // namespace

PlaySeekWidget::PlaySeekWidget(QWidget* parent) : QWidget(parent), slider_(new SeekSlider(this)) {
  using namespace play_seek_widget;
  connect(slider_, &SeekSlider::dragStarted, this, &PlaySeekWidget::onDragStart);
  connect(slider_, &SeekSlider::changed, this, &PlaySeekWidget::onChanged);
  connect(slider_, &SeekSlider::dragEnded, this, &PlaySeekWidget::onDragEnd);
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  // Without tracking, moves arrive only while a button is down and the cursor would not change
  // over the artist.
  setMouseTracking(true);

  auto refreshSoon = [this](const auto&) { refresh(); };
  lumo::playerPositionProvider().watch(this, refreshSoon);
  lumo::playerDurationProvider().watch(this, refreshSoon);
  lumo::playProvider().watch(this, refreshSoon);
  sliderProvider().watch(this, refreshSoon);
  lumo::lyricProvider().watch(this, refreshSoon);

  // The title gives its room to the video while the video shows.
  titleAnimation_.setEasingCurve(QEasingCurve::OutQuad);
  connect(&titleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    titleScale_ = v.toDouble();
    layoutChildren();
    update();
  });
  auto followVideo = [this](library::VideoStatus status) {
    const double target = status == library::VideoStatus::hide ? 1.0 : 0.0;
    titleAnimation_.stop();
    // The added 200 ms keep this animation running even when the current length is 0.
    titleAnimation_.setDuration(currentDurationValue() + 200);
    // Starts from the present scale, so a video that shows and hides quickly turns the title
    // around without a jump.
    titleAnimation_.setStartValue(titleScale_);
    titleAnimation_.setEndValue(target);
    titleAnimation_.start();
  };
  // Takes the present state directly, so a widget made while the video shows starts without its
  // title instead of animating it away.
  titleScale_ = library::videoStatusProvider().read() == library::VideoStatus::hide ? 1.0 : 0.0;
  library::videoStatusProvider().watch(this, followVideo);
  refresh();
}

void PlaySeekWidget::refresh() {
  using namespace play_seek_widget;
  // These copies come from the cached fields before the lines below overwrite them; the
  // comparisons at the end need the old texts.
  const QString title = titleText(), artist = artistText(), elapsed = elapsedText(), remaining = remainingText();
  track_ = lumo::playProvider().read();
  position_ = lumo::playerPositionProvider().read();
  duration_ = lumo::playerDurationProvider().read();
  const auto& tool = lumo::lyricProvider().read();
  slider_->setDivisions(tool ? divisions(*tool, duration_) : 0);
  // While the pointer is held the slider owns its value. After the drop dragging_ is still set, so
  // sliderValue() returns the dropped value until the hold ends.
  if (!slider_->isDragging()) slider_->setValue(sliderValue(dragging_, sliderProvider().read(), position_, duration_));
  slider_->setLabel(tool ? tool->sliderLabel() : std::nullopt);
  // A position comes five times a second and the times' texts change once
  // a second: the block is transparent, so each repaint of it repaints what
  // lies under it too (the lyric page's whole backdrop).
  if (title != titleText() || artist != artistText()) update();
  else if (elapsed != elapsedText() || remaining != remainingText()) update(timeRowRect());
}

// Must match the row paintEvent() draws. At height 100 the row runs from 52 to 72, and one pixel
// more above and below covers the smoothed edges.
QRect PlaySeekWidget::timeRowRect() const {
  const double top = height() - kSliderHeight - kTimeRowHeight;
  return QRectF(0, top, width(), kTimeRowHeight).toAlignedRect().adjusted(0, -1, 0, 1);
}

void PlaySeekWidget::onDragStart(double v) {
  play_seek_widget::sliderProvider().set(v);
  dragging_ = true;
}

void PlaySeekWidget::onChanged(double v) {
  dragging_ = true;
  // The tool gets the position before the drag value is set, because refresh() reads the bubble's
  // label from the tool.
  if (const auto& tool = lumo::lyricProvider().read())
    tool->set(play_seek_widget::draggedPosition(v, duration_));
  play_seek_widget::sliderProvider().set(v);
  refresh();
}

void PlaySeekWidget::onDragEnd(double v) {
  using namespace play_seek_widget;
  // Stays set during the hold, so positions still arriving from before the seek do not pull the
  // thumb back.
  dragging_ = true;
  sliderProvider().set(v);
  // A later drag end replaces the pending release. Not a Debouncer slot:
  // panels cancel every debounce on pointer entry, which would leave the
  // slider stuck on the dropped value.
  hold_.start(kHoldAfterDragMs, [this] {
    // From here the thumb follows playback again. If the seek snapped to a lyric line, this is
    // when the thumb leaves the dropped spot for it.
    dragging_ = false;
    refresh();
  });
  const auto& tool = lumo::lyricProvider().read();
  const lumo::LyricToolPtr none = lumo::LyricTool::empty();
  // position_ is still the place playback had reached, which is how dragEndTarget() tells a
  // backward drag from a forward one.
  const qint64 target = dragEndTarget(v, duration_, position_, tool ? *tool : *none);
  play_service::seek(target);
  refresh();
}

QString PlaySeekWidget::elapsedText() const { return minuteString(int(position_ / 1000)); }

QString PlaySeekWidget::remainingText() const {
  // Stops at zero when the position runs past the duration. Both times drop their fraction, so
  // they can add up to a second less: 61700 of 200500 ms shows 61 s and 138 s.
  return QStringLiteral("-") + minuteString(int(std::max<qint64>(0, duration_ - position_) / 1000));
}

QString PlaySeekWidget::titleText() const { return orEmpty(track_.title); }
QString PlaySeekWidget::artistText() const { return orEmpty(track_.artist); }

double PlaySeekWidget::titleHeight() const {
  double h = TextStyles::playviewTitle().lineHeight();
  if (!artistText().isEmpty()) h += TextStyles::playviewSubtitle().lineHeight() + 4;
  return h * titleScale_;
}

QRectF PlaySeekWidget::artistRect() const {
  // An empty rectangle contains no point, so without an artist, or with the title shrunk below
  // half, neither the click nor the hand cursor reacts.
  if (artistText().isEmpty() || titleScale_ < 0.5) return {};
  const TextStyle style = TextStyles::playviewSubtitle();
  const QFontMetricsF fm(style.font());
  const double w = std::min(fm.horizontalAdvance(artistText()) + 8, double(width()));
  const double top = TextStyles::playviewTitle().lineHeight() * titleScale_;
  const double h = (style.lineHeight() + 4) * titleScale_;
  return QRectF((width() - w * titleScale_) / 2, top, w * titleScale_, h);
}

void PlaySeekWidget::openArtist() {
  library::albumProvider().set(std::nullopt);
  lumo::unattended(library::pushArtistDetail(QStringLiteral("homeartist_detail"), track_.sourceType,
                                       {.artistId = track_.artistId, .hash = track_.hash}),
             QStringLiteral("open artist"));
}

void PlaySeekWidget::setBackdrop(QList<QColor> colors) {
  if (colors == backdrop_) return;
  backdrop_ = std::move(colors);
  update();
}

QColor PlaySeekWidget::textColor() const {
  const auto& scheme = Theme::scheme();
  // An empty backdrop means the block lies on the theme's own surface, whose text colour then
  // applies.
  if (backdrop_.isEmpty()) return scheme.onSurface;
  return kit::mostLegible({scheme.onSurface, scheme.onInverseSurface}, backdrop_);
}

QColor PlaySeekWidget::accentColor() const {
  const auto& scheme = Theme::scheme();
  // Follows the choice made in textColor(), so that title and artist come from the same side of
  // the theme, normal or inverse.
  return textColor() == scheme.onSurface ? scheme.primary : scheme.inversePrimary;
}

void PlaySeekWidget::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PlaySeekWidget::layoutChildren() {
  // The strip's height is the one timeRowRect() and paintEvent() subtract; a different value here
  // would put the slider over the times or leave a gap.
  slider_->setGeometry(0, int(height() - kSliderHeight), width(), int(kSliderHeight));
}

void PlaySeekWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && artistRect().contains(e->position())) openArtist();
}

void PlaySeekWidget::mouseMoveEvent(QMouseEvent* e) {
  setCursor(artistRect().contains(e->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Divides the height from the bottom up: 28 for the slider, 20 for the times, the rest for the
// title block. At height 148 the title gets 100.
void PlaySeekWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Title block, scaled about its centre line.
  const double titleBottom = height() - kSliderHeight - kTimeRowHeight;
  if (titleScale_ > 0.01) {
    // Undoes the video's scale to get the block's natural height; the check above keeps the
    // divisor away from zero.
    const double full = titleHeight() / titleScale_;
    const double space = std::max(0.0, titleBottom);
    // Fit the block into the space it gets, then apply the video's scale.
    const double fit = std::min(1.0, full > 0 ? space / full : 1.0) * titleScale_;
    p.save();
    p.translate(width() / 2.0, (space - full * fit) / 2);
    p.scale(fit, fit);
    // Widened by the inverse scale, so that the text still has the widget's full width once
    // scaled: 300 at 0.75 allows 400.
    const double w = width() / std::max(fit, 0.01);
    TextStyle title = TextStyles::playviewTitle();
    p.setFont(title.font());
    p.setPen(title.color.value_or(textColor()));
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(-w / 2, 0, w, title.lineHeight()), Qt::AlignCenter,
               fm.elidedText(titleText(), Qt::ElideRight, w));
    if (!artistText().isEmpty()) {
      TextStyle sub = TextStyles::playviewSubtitle();
      p.setFont(sub.font());
      p.setPen(sub.color.value_or(accentColor()));
      const QFontMetricsF sm(p.font());
      // The offset of 2 is half of the 4 that titleHeight() adds for the artist line, which leaves
      // the other half below it.
      p.drawText(QRectF(-w / 2, title.lineHeight() + 2, w, sub.lineHeight()), Qt::AlignCenter,
                 sm.elidedText(artistText(), Qt::ElideRight, w));
    }
    p.restore();
  }
  // Time row: elapsed, a thin line, a small square, a thin line, remaining.
  const TextStyle timeStyle = TextStyles::playpositionTitle();
  p.setFont(timeStyle.font());
  const QColor timeColor = timeStyle.color.value_or(textColor());
  p.setPen(timeColor);
  // The same inset as the slider's track, so the times line up with its ends.
  const QRectF row(kThumbRadius, titleBottom, width() - 2 * kThumbRadius, kTimeRowHeight);
  p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, elapsedText());
  p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, remainingText());
  const QFontMetricsF tm(p.font());
  const double left = row.left() + tm.horizontalAdvance(elapsedText()) + 8;
  const double right = row.right() - tm.horizontalAdvance(remainingText()) - 8;
  // The ornament needs room: each line stops 5 short of the centre, so a gap of 20 or less would
  // leave them 5 long at most.
  if (right - left > 20) {
    QColor line = timeColor;
    line.setAlphaF(0.3);
    p.setPen(QPen(line, 1));
    const double cy = row.center().y(), cx = (left + right) / 2;
    p.drawLine(QPointF(left, cy), QPointF(cx - 5, cy));
    p.drawLine(QPointF(cx + 5, cy), QPointF(right, cy));
    p.setPen(Qt::NoPen);
    p.setBrush(line);
    p.drawRect(QRectF(cx - 2, cy - 2, 4, 4));
  }
}
