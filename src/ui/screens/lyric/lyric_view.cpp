#include "ui/screens/lyric/lyric_view.h"

#include "ui/kit/retire.h"
#include "ui/shared/gestures/gestures.h"
#include "ui/kit/control_kit/animation.h"
#include "playback/play_service.h"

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

namespace {

QEasingCurve standardCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  return curve;
}

}  // namespace

LyricView::LyricView(QWidget* parent) : QWidget(parent), content_(new QWidget(this)) {
  setObjectName(QStringLiteral("LyricView"));
  content_->setObjectName(QStringLiteral("lyricContent"));
  setMaximumWidth(int(2 * lumo::playWidthProvider().read()));
  lumo::playWidthProvider().watch(this, [this](double w) { setMaximumWidth(int(2 * w)); });
  scroll_.setDuration(lyric_view::kScrollMs);
  scroll_.setEasingCurve(standardCurve());
  connect(&scroll_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });

  // Until the first update: one current tile of the empty default line.
  auto* tile = new LyricViewTile(lumo::LrcLine::defaultLine(), true, {}, content_);
  tiles_ << tile;
  // A newly loaded lyric is shown at once, not only at the next line change.
  lumo::lyricProvider().watch(this, [this](const lumo::LyricToolPtr&) {
    if (shownTool_) updateLyricIndex(true);
  });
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
    if (index < 0 || index >= self->tiles_.size()) return;
    self->target_ = std::clamp(self->offsetFor(index), 0.0, self->maxOffset());
    self->scroll_.stop();
    self->scroll_.setStartValue(self->offset_);
    self->scroll_.setEndValue(self->target_);
    self->scroll_.start();
  });
}

void LyricView::updateLyrics() {
  const lumo::LyricToolPtr tool = lumo::lyricProvider().read();
  const auto& lines = tool->lyric().lines();
  const int current = currentLyricIndex();
  auto make = [this, &lines](int i, bool isCurrent) {
    auto* tile = new LyricViewTile(lines[i], isCurrent, [this, i] { tapLine(i); }, content_);
    tile->setFadeFrame([this, tile] { return std::pair<double, double>(content_->y() + tile->y(), height()); });
    return tile;
  };
  if (tool != shownTool_) {
    // Another lyric: every tile anew.
    for (auto* t : tiles_) kit::retire(t);
    tiles_.clear();
    for (int i = 0; i < lines.size(); ++i) tiles_ << make(i, i == current);
    shownTool_ = tool;
  } else if (current != shownIndex_) {
    // Only the old and the new current line look different.
    for (int i : {shownIndex_, current}) {
      if (i < 0 || i >= tiles_.size()) continue;
      // A tap replaces the tile it came from.
      kit::retire(tiles_[i]);
      tiles_[i] = make(i, i == current);
    }
  }
  shownIndex_ = current;
  relayout();
  for (auto* t : tiles_) t->show();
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

LyricViewTile* LyricView::currentTile() const {
  for (auto* t : tiles_)
    if (t->isCurrent()) return t;
  return nullptr;
}

double LyricView::tileTop(int index) const { return content_->y() + height() + tops_.value(index); }

double LyricView::offsetFor(int index) const {
  if (index < 0 || index >= tiles_.size()) return offset_;
  const double th = tiles_[index]->height();
  return height() + tops_[index] - lyric_view::kAlignment * (height() - th);
}

double LyricView::maxOffset() const { return std::max(0, content_->height() - height()); }

void LyricView::relayout() {
  const int w = width();
  const int vh = height();
  tops_.clear();
  int y = vh;
  for (auto* t : tiles_) {
    const int h = t->heightForWidth(w);
    tops_ << y - vh;
    t->setGeometry(0, y, w, h);
    y += h;
  }
  content_->setGeometry(0, int(-offset_), w, y + vh);
}

void LyricView::setOffset(double offset) {
  offset_ = offset;
  content_->move(0, int(std::lround(-offset_)));
}

void LyricView::resizeEvent(QResizeEvent*) {
  relayout();
  const int index = currentLyricIndex();
  if (index >= 0 && index < tiles_.size() && !isScrolling()) setOffset(std::clamp(offsetFor(index), 0.0, maxOffset()));
}

void LyricView::wheelEvent(QWheelEvent* e) {
  scroll_.stop();
  setOffset(std::clamp(offset_ - e->angleDelta().y(), 0.0, maxOffset()));
  e->accept();
}
