#include "ui/screens/lyric/lyric_view.h"

#include "ui/shared/gestures/gestures.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/frame_clock.h"
#include "playback/play_link.h"
#include "playback/play_service.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

namespace lyric_view {
int& currentLyricIndex() {
  static int index = 0;
  return index;
}
}  // namespace lyric_view

using lyric_view::currentLyricIndex;
using lyric_tile::Variant;

namespace {

QEasingCurve standardCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  return curve;
}

// The dots of a current gap: where the list line draws them.
constexpr QPointF kDotsOrigin(12, 18);

// Lines laid out on either side of the current line and of those shown.
constexpr int kLaidOutAround = 12;

}  // namespace

LyricView::LyricView(QWidget* parent) : QWidget(parent), sampler_(new lyric_tile::PositionSampler(this)) {
  setObjectName(QStringLiteral("LyricView"));
  setMouseTracking(true);
  setMaximumWidth(int(2 * lumo::playWidthProvider().read()));
  lumo::playWidthProvider().watch(this, [this](double w) { setMaximumWidth(int(2 * w)); });
  scroll_.setDuration(lyric_view::kScrollMs);
  scroll_.setEasingCurve(standardCurve());
  // The scroll is drawn in the frames of the eye's clock, with the words'
  // fill, rather than at the animation's own 60 steps a second: each of its
  // frames redraws the whole list and the page under it. Its last value
  // lands when it ends.
  connect(&kit::frameClock(), &kit::FrameClock::ticked, this, [this] {
    if (isScrolling()) setOffset(scroll_.currentValue().toDouble());
  });
  connect(&scroll_, &QVariantAnimation::stateChanged, this, [this](QAbstractAnimation::State now) {
    if (now == QAbstractAnimation::Running) kit::frameClock().hold(&scroll_);
    else kit::frameClock().release(&scroll_);
  });
  connect(&scroll_, &QVariantAnimation::finished, this, [this] { setOffset(scroll_.endValue().toDouble()); });
  connect(sampler_, &lyric_tile::PositionSampler::sampled, this, &LyricView::setPosition);

  // Until the first update: one current line, the empty default one.
  looks_.push_back(std::make_unique<LyricLineLook>(lumo::LrcLine::defaultLine(), Variant::list, true));
  shownIndex_ = 0;
  // A newly loaded lyric is shown at once, not only at the next line change.
  lumo::lyricProvider().watch(this, [this](const lumo::LyricToolPtr&) {
    if (shownTool_) updateLyricIndex(true);
  });
  // A paused player moves no word and no dot: nothing to sample or breathe.
  play_service::playerStatesProvider().watch(this, [this](const play_service::PlayerState&) { followCurrent(); });
  relayout();
}

LyricView::~LyricView() {
  positionSub_.cancel();
  scroll_.stop();
}

void LyricView::showEvent(QShowEvent*) {
  if (!listening_) {
    positionSub_ = lyric_tile::positions().listen(this, [this](const qint64& p) { updateLyricIndex(false, p); });
    listening_ = true;
  }
  followCurrent();
  if (!firstUpdateQueued_) {
    firstUpdateQueued_ = true;
    // After the first frame, then the animation length.
    QPointer<LyricView> self(this);
    gestures::timers().start(0, [self] {
      if (!self) return;
      gestures::timers().start(currentDurationValue(), [self] {
        if (self && self->isVisible()) self->updateLyricIndex(true);
      });
    });
  }
}

void LyricView::hideEvent(QHideEvent*) {
  positionSub_.cancel();
  listening_ = false;
  followCurrent();
}

void LyricView::updateLyricIndex(bool first, std::optional<qint64> position) {
  const lumo::LyricToolPtr tool = lumo::lyricProvider().read();
  const qint64 p = position.value_or(lyric_tile::positionNow());
  const auto found = tool->get(std::chrono::milliseconds(p + lyric_view::kLookAheadMs));
  if (found.index != currentLyricIndex() || first) {
    currentLyricIndex() = found.index;
    scrollToLine();
  }
}

void LyricView::scrollToLine() {
  if (tapLock_) return;
  updateLyrics();
  QPointer<LyricView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    const int index = currentLyricIndex();
    if (index < 0 || index >= self->lineCount()) return;
    self->target_ = std::clamp(self->offsetFor(index), 0.0, self->maxOffset());
    self->scroll_.stop();
    // A far line is reached by the last screenful of the way: the lines
    // between are neither laid out nor drawn for a blur.
    const double far = 2.0 * self->height();
    if (std::abs(self->target_ - self->offset_) > far) {
      const double from = self->target_ + (self->offset_ < self->target_ ? -1 : 1) * double(self->height());
      self->offset_ = from;
      self->layOutShown();
    }
    self->scroll_.setStartValue(self->offset_);
    self->scroll_.setEndValue(self->target_);
    self->scroll_.start();
  });
}

void LyricView::updateLyrics() {
  const lumo::LyricToolPtr tool = lumo::lyricProvider().read();
  const auto& lines = tool->lyric().lines();
  const int current = currentLyricIndex();
  if (tool != shownTool_) {
    // Another lyric: every line anew, each made and laid out when it comes
    // near the screen.
    drawn_.clear();
    looks_.clear();
    looks_.resize(size_t(lines.size()));
    heights_.assign(size_t(lines.size()), -1);
    shownTool_ = tool;
    hovered_ = pressed_ = -1;
  } else if (current != shownIndex_) {
    // Only the old and the new current line look different.
    for (int i : {shownIndex_, current}) {
      if (i < 0 || i >= lineCount()) continue;
      if (looks_[size_t(i)]) drawn_.remove(looks_[size_t(i)].get());
      looks_[size_t(i)].reset();
      heights_[size_t(i)] = -1;
    }
  }
  shownIndex_ = current;
  position_ = lyric_tile::positionNow();
  relayout();
  followCurrent();
  redraw(rect());
}

void LyricView::tapLine(int index) {
  const auto& lines = lumo::lyricProvider().read()->lyric().lines();
  if (index < 0 || index >= lines.size()) return;
  currentLyricIndex() = index;
  scrollToLine();
  tapLock_ = true;
  // The player may report the new position inside the seek: the lock is
  // already set, so that report cannot move the list off the tapped line.
  play_service::seek(lines[index]->start.count() / 1000 * 1000);
  // Every tap has its own timer; the first to run out clears the lock.
  QPointer<LyricView> self(this);
  gestures::timers().start(lyric_view::kTapLockMs, [self] {
    if (self) self->tapLock_ = false;
  });
}

int LyricView::currentRow() const {
  return shownIndex_ >= 0 && shownIndex_ < lineCount() && look(shownIndex_).isCurrent() ? shownIndex_ : -1;
}

void LyricView::followCurrent() {
  const int row = shownIndex_ >= 0 && shownIndex_ < lineCount() ? shownIndex_ : -1;
  const LyricLineLook* look = row >= 0 ? &this->look(row) : nullptr;
  const bool running = isVisible() && lyric_tile::playing();

  const bool words = look && look->shows() == LyricLineLook::Shows::syncCurrent;
  if (words && running) {
    if (!sampler_->isActive()) {
      position_ = lyric_tile::positionNow();
      sampler_->start();
    }
  } else {
    sampler_->stop();
  }

  const bool dots = look && look->shows() == LyricLineLook::Shows::gap;
  if (gap_ && (!dots || gapLine_ != look->line())) {
    // The controller may be inside its own signal: it goes at the next turn.
    gap_->pause();
    gap_->deleteLater();
    gap_ = nullptr;
    gapLine_.reset();
  }
  if (dots && !gap_) {
    gap_ = new LyricTransitionTileController(look->line(), this);
    gapLine_ = look->line();
    connect(gap_, &LyricTransitionTileController::changed, this, [this] {
      redraw(QRect(rowRect(shownIndex_).topLeft(), LyricLineLook::gapSize(Variant::list)));
    });
  }
  if (gap_) {
    gap_->updateProgress(lyric_tile::positionNow());
    if (running) gap_->start();
    else gap_->pause();
  }
}

void LyricView::setPosition(qint64 positionMs) {
  if (positionMs == position_) return;
  const qint64 old = position_;
  position_ = positionMs;
  const int row = shownIndex_;
  if (row < 0 || row >= lineCount()) return;
  // Only the words whose fill changed are drawn again.
  const QRectF changed = look(row).changedRect(width(), old, positionMs);
  if (!changed.isEmpty()) redraw(changed.translated(rowRect(row).topLeft()).toAlignedRect().adjusted(-1, -1, 1, 1));
}

QRect LyricView::rowRect(int index) const {
  if (index < 0 || index >= lineCount()) return {};
  const int top = height() + tops_[size_t(index)] - int(std::lround(offset_));
  const int next = size_t(index) + 1 < tops_.size() ? tops_[size_t(index) + 1] : linesHeight_;
  return {0, top, width(), next - tops_[size_t(index)]};
}

int LyricView::lineAtY(int y) const {
  const auto it = std::upper_bound(tops_.begin(), tops_.end(), y - height() + int(std::lround(offset_)));
  return std::max(0, int(it - tops_.begin()) - 1);
}

int LyricView::rowAt(QPoint point) const {
  if (!rect().contains(point) || looks_.empty()) return -1;
  const int index = lineAtY(point.y());
  // An empty line (a short gap) has no box to tap; nor has the room around the lines.
  return rowRect(index).contains(point) ? index : -1;
}

double LyricView::tileTop(int index) const { return rowRect(index).top(); }

double LyricView::offsetFor(int index) const {
  if (index < 0 || index >= lineCount()) return offset_;
  const double th = rowRect(index).height();
  return height() + tops_[size_t(index)] - lyric_view::kAlignment * (height() - th);
}

double LyricView::maxOffset() const { return std::max(0, linesHeight_ + height()); }

const LyricLineLook& LyricView::look(int index) const {
  auto& slot = looks_[size_t(index)];
  if (!slot) {
    // Only the first, default line is made without a lyric.
    const auto& lines = shownTool_->lyric().lines();
    slot = std::make_unique<LyricLineLook>(lines[index], Variant::list, index == shownIndex_);
  }
  return *slot;
}

int LyricView::linesLaidOut() const {
  return int(std::count_if(heights_.begin(), heights_.end(), [](int h) { return h >= 0; }));
}

void LyricView::setTops() {
  // A line not laid out yet counts as high as the mean of those that are.
  qint64 sum = 0, known = 0;
  for (int h : heights_)
    if (h >= 0) sum += h, ++known;
  const int estimate = known > 0 ? int(sum / known) : 0;
  tops_.resize(heights_.size());
  int y = 0;
  for (size_t i = 0; i < heights_.size(); ++i) {
    tops_[i] = y;
    y += heights_[i] >= 0 ? heights_[i] : estimate;
  }
  linesHeight_ = y;
}

bool LyricView::layOut(int first, int last, int anchor) {
  first = std::max(0, first);
  last = std::min(lineCount() - 1, last);
  const int w = width();
  bool changed = false;
  for (int i = first; i <= last; ++i) {
    if (heights_[size_t(i)] >= 0) continue;
    heights_[size_t(i)] = look(i).heightForWidth(w);
    changed = true;
  }
  if (!changed) return false;
  const int before = anchor >= 0 && anchor < lineCount() ? tops_[size_t(anchor)] : 0;
  setTops();
  const int after = anchor >= 0 && anchor < lineCount() ? tops_[size_t(anchor)] : 0;
  if (after != before) {
    offset_ += after - before;
    target_ += after - before;
    if (isScrolling()) scroll_.setEndValue(target_);
  }
  return true;
}

bool LyricView::layOutShown() {
  if (looks_.empty()) return false;
  const int first = lineAtY(0), last = lineAtY(height());
  return layOut(first - kLaidOutAround, last + kLaidOutAround, first);
}

void LyricView::relayout() {
  const int w = width();
  if (heights_.size() != looks_.size() || w != laidOutWidth_) heights_.assign(looks_.size(), -1);
  laidOutWidth_ = w;
  setTops();
  // The lines around the current one, where the list goes; then those on screen.
  const int current = std::clamp(shownIndex_, 0, std::max(0, lineCount() - 1));
  layOut(current - kLaidOutAround, current + kLaidOutAround, -1);
  layOutShown();
}

void LyricView::setOffset(double offset) {
  const bool moves = std::lround(offset) != std::lround(offset_);
  offset_ = offset;
  const bool laidOut = layOutShown();
  if (moves || laidOut) redraw(rect());
}

const QImage& LyricView::drawnLine(const LyricLineLook& look, QSize size, qreal dpr) {
  // A scroll step moves every line: each is drawn once and then only copied.
  Drawn& drawn = drawn_[&look];
  drawn.painted = true;
  if (drawn.image.isNull() || drawn.image.size() != (QSizeF(size) * dpr).toSize()) {
    drawn.image = QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.image.setDevicePixelRatio(dpr);
    drawn.image.fill(Qt::transparent);
    QPainter p(&drawn.image);
    look.paint(p, size, position_, Qt::white, Qt::white);
  }
  return drawn.image;
}

const QImage& LyricView::sungLine(const LyricLineLook& look, QSize size, qreal dpr, const QRect& area) {
  const QSize pixels = (QSizeF(size) * dpr).toSize();
  if (sung_.line != look.line() || sung_.now.size() != pixels || sung_.now.devicePixelRatio() != dpr) {
    // Far before the first word and far after the last: every word faint, every word lit.
    constexpr qint64 kBefore = -1'000'000'000'000, kAfter = 1'000'000'000'000;
    auto draw = [&](qint64 at) {
      QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(dpr);
      image.fill(Qt::transparent);
      QPainter p(&image);
      look.paint(p, size, at, Qt::white, Qt::white);
      return image;
    };
    sung_ = {look.line(), draw(kBefore), draw(kAfter), QImage()};
    sung_.now = sung_.unlit;
    ++sungDrawnCount_;
  }
  // The words light through clips of their own: the same clips as the
  // line's painting, so the same pixels.
  QPainter p(&sung_.now);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setClipRect(area);
  p.drawImage(QPointF(0, 0), sung_.unlit);
  for (const QRectF& lit : look.litParts(size.width(), position_)) {
    if (!lit.intersects(area)) continue;
    p.save();
    p.setClipRect(lit, Qt::IntersectClip);
    p.drawImage(QPointF(0, 0), sung_.lit);
    p.restore();
  }
  return sung_.now;
}

void LyricView::redraw(const QRect& area) {
  stale_ += area;
  update(area);
}

void LyricView::paintEvent(QPaintEvent* e) {
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (frame_.size() != pixels) {
    frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(dpr);
    fade_ = lyric_tile::EdgeFade(height(), dpr, pixels.height());
    stale_ = rect();
  }
  // The page repaints under the list (its background moves a few times a
  // second): the lines are drawn again only where they changed.
  if (layOutShown()) {
    // Lines came near the screen with other heights than estimated.
    stale_ = rect();
    update();
  }
  const QRect dirty = (stale_ & e->region()).boundingRect();
  if (!dirty.isEmpty()) {
    stale_ -= dirty;
    QPainter p(&frame_);
    p.setClipRect(dirty);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(dirty, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    linesLastPainted_ = 0;
    for (int i = looks_.empty() ? 0 : lineAtY(dirty.top()); i < lineCount(); ++i) {
      const QRect r = rowRect(i);
      if (r.top() > dirty.bottom()) break;
      if (!r.intersects(dirty)) continue;
      const LyricLineLook& look = this->look(i);
      ++linesLastPainted_;
      p.save();
      p.translate(r.topLeft());
      p.setRenderHint(QPainter::Antialiasing);
      if (i == hovered_ || i == pressed_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(r.size())), 12, 12);
        p.fillPath(path, QColor(255, 255, 255, i == pressed_ ? 26 : 13));
      }
      if (look.shows() == LyricLineLook::Shows::gap && gap_ && i == shownIndex_)
        LyricTransitionPainter::paint(p, kDotsOrigin, *gap_, Qt::white);
      else if (look.shows() == LyricLineLook::Shows::syncCurrent)
        p.drawImage(QPointF(0, 0),
                    sungLine(look, r.size(), dpr, dirty.translated(-r.topLeft()) & QRect(QPoint(), r.size())));
      else if (look.shows() != LyricLineLook::Shows::nothing)
        p.drawImage(QPointF(0, 0), drawnLine(look, r.size(), dpr));
      p.restore();
    }
    // Lines scrolled off the list need their pictures no more.
    if (dirty == rect()) {
      for (auto it = drawn_.begin(); it != drawn_.end();) {
        if (it->painted) {
          it->painted = false;
          ++it;
        } else {
          it = drawn_.erase(it);
        }
      }
    }
    // Both ends fade out: opacity 0 at the edge, full from 30 % to 70 %.
    p.end();
    fade_.apply(frame_, QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr).toAlignedRect());
  }
  const QRect shown = e->rect();
  QPainter out(this);
  out.drawImage(QRectF(shown), frame_, QRectF(QPointF(shown.topLeft()) * dpr, QSizeF(shown.size()) * dpr));
}

void LyricView::resizeEvent(QResizeEvent*) {
  relayout();
  const int index = currentLyricIndex();
  if (index >= 0 && index < lineCount() && !isScrolling()) setOffset(std::clamp(offsetFor(index), 0.0, maxOffset()));
  redraw(rect());
}

void LyricView::wheelEvent(QWheelEvent* e) {
  scroll_.stop();
  setOffset(std::clamp(offset_ - e->angleDelta().y(), 0.0, maxOffset()));
  setHovered(rowAt(e->position().toPoint()));
  e->accept();
}

void LyricView::updateRow(int index) {
  if (index >= 0 && index < lineCount()) redraw(rowRect(index));
}

void LyricView::setHovered(int index) {
  if (index == hovered_) return;
  updateRow(hovered_);
  hovered_ = index;
  updateRow(hovered_);
  if (index >= 0) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void LyricView::mouseMoveEvent(QMouseEvent* e) {
  setHovered(rowAt(e->position().toPoint()));
  e->ignore();
}

void LyricView::mousePressEvent(QMouseEvent* e) {
  const int row = rowAt(e->position().toPoint());
  // Other buttons, and presses beside the lines, go on to the page.
  if (e->button() != Qt::LeftButton || row < 0) return e->ignore();
  pressed_ = row;
  updateRow(row);
}

void LyricView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || pressed_ < 0) return e->ignore();
  const int pressed = pressed_;
  pressed_ = -1;
  updateRow(pressed);
  if (rowAt(e->position().toPoint()) == pressed) tapLine(pressed);
}

void LyricView::leaveEvent(QEvent*) {
  const int pressed = pressed_;
  pressed_ = -1;
  updateRow(pressed);
  setHovered(-1);
}
