/*
 * Lays a letter column and a draggable thumb over a scroll area and turns the thumb's place into a
 * letter. Two sources move the thumb: the list's scroll bar, through scrolled(), and the mouse on
 * ThumbLayer, through dragStart() and dragUpdate(). dragging_ decides between them: it outlasts
 * the button's release, until clear(), and meanwhile scrolling leaves the thumb alone. A change to
 * offset, label or size ends in placeLayers(); where the label may change, refreshLabel() runs
 * first, because the label decides how wide the thumb layer is.
 */
#include "ui/shared/widgets/draggable_scrollbar.h"

#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/paint.h"
#include "library/library_state.h"
#include "ui/shared/supply/radius.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

const QStringList& letterItems() {
  static const QStringList letters = [] {
    QStringList l;
    for (char c = 'A'; c <= 'Z'; ++c) l.append(QString(QLatin1Char(c)));
    return l;
  }();
  return letters;
}

QString letterForFraction(double fraction) {
  // The cap keeps the index inside the list: 0.99 * 26 = 25.74 gives 25, Z, while an uncapped 1.0
  // would give 26, one past the end. A fraction of 0.5 gives 13, N.
  const double f = std::clamp(fraction, 0.0, 0.99);
  return letterItems().at(static_cast<int>(std::floor(f * 26)));
}

DraggableScrollbar::LabelBuilder letterLabelBuilder() {
  return [](double, double fraction) {
    const QString letter = letterForFraction(fraction);
    // The label gets its letter at once and only the provider waits. The letter is captured by
    // value because the call runs after this lambda has returned.
    Debouncer::call([letter] { library::letterProvider().set(letter); }, 500);
    return letter;
  };
}

namespace {

double curved(const kit::AnimationController& a) { return curves::emphasized.transform(a.value()); }

// The thumb's outline with the up and down chevrons cut out (non-zero fill:
// the chevrons run the other way round).
QPainterPath arrowClip(QSizeF size) {
  // The rectangle runs anticlockwise on screen and both chevrons clockwise, so the windings cancel
  // to zero inside the chevrons. Reversing one of them would fill its hole.
  const double w = size.width(), h = size.height();
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.moveTo(0, 0);
  path.lineTo(0, h);
  path.lineTo(w, h);
  path.lineTo(w, 0);
  path.closeSubpath();
  // Both chevrons are 8 wide and centred. For the 22 x 44 thumb box, sx = 7 and cy = 22, so the
  // upper one spans y 14 to 19 and the lower one 25 to 30.
  const double sx = (w - 8) / 2, cy = h / 2;
  path.moveTo(sx, cy - 4);
  path.lineTo(sx + 4, cy - 8);
  path.lineTo(sx + 8, cy - 4);
  path.lineTo(sx + 8, cy - 3);
  path.lineTo(sx + 4, cy - 7);
  path.lineTo(sx, cy - 3);
  path.closeSubpath();
  path.moveTo(sx + 8, cy + 4);
  path.lineTo(sx + 4, cy + 8);
  path.lineTo(sx, cy + 4);
  path.lineTo(sx, cy + 3);
  path.lineTo(sx + 4, cy + 7);
  path.lineTo(sx + 8, cy + 3);
  path.closeSubpath();
  return path;
}

constexpr double kThumbBoxWidth = DraggableScrollbar::kThumbWidth + 2;    // with its margin of 1
constexpr double kThumbBoxHeight = DraggableScrollbar::kThumbHeight + 2;
constexpr double kLabelSide = 42, kLabelGap = 12;

}  // namespace

// The letters: drawn only, they take no clicks (hover is tracked by the host).
class LetterColumn : public QWidget {
 public:
  explicit LetterColumn(DraggableScrollbar* host) : QWidget(host), host_(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double v = curved(host_->thumbAnimation_);
    if (v <= 0) return;
    QPainter p(this);
    p.setOpacity(v);
    const auto& s = Theme::scheme();
    p.fillRect(rect(), s.surface);
    QFont font = Typography::regular().font();
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(s.onSurface);
    const double lh = QFontMetricsF(font).height();
    // Space spread around 28 children: a 16 gap, the 26 letters, a 16 gap.
    const double free = std::max(0.0, height() - 32 - 26 * lh);
    const double around = free / 28;
    // Half a share, the 16 gap, then a full share. With a height of 400 and lines of 12, free = 56
    // and around = 2, so A starts at 19 and Z ends at 381, 19 above the bottom.
    double y = around / 2 + 16 + around;
    for (const QString& letter : letterItems()) {
      p.drawText(QRectF(0, y, width(), lh), Qt::AlignCenter, letter);
      y += lh + around;
    }
  }

 private:
  DraggableScrollbar* host_;
};

// The thumb and its label: they slide in from 30 % of their width and fade.
class ThumbLayer : public QWidget {
 public:
  explicit ThumbLayer(DraggableScrollbar* host) : QWidget(host), host_(host) { setCursor(Qt::ArrowCursor); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double v = curved(host_->thumbAnimation_);
    if (v <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(v);
    // Moves everything right while hidden and back to 0 as v reaches 1: at v = 0.5 a 76-wide layer
    // is shifted by 11.4 px.
    p.translate(0.3 * width() * (1 - v), 0);
    const double R = luRadius();
    // Anchored to the layer's right edge, so the thumb stays put on screen when a label widens the
    // layer to the left.
    const QRectF thumbBox(width() - kThumbBoxWidth, 0, kThumbBoxWidth, kThumbBoxHeight);

    if (!host_->label_.isEmpty()) {
      const double lv = curved(host_->labelAnimation_);
      p.save();
      // setOpacity replaces the earlier value instead of multiplying it, so the thumb's own fade
      // has to be included here.
      p.setOpacity(v * lv);
      const QRectF label(thumbBox.left() - kLabelGap - kLabelSide, (kThumbBoxHeight - kLabelSide) / 2, kLabelSide, kLabelSide);
      const QPainterPath shape = kit::shapePath(label, R / 2);
      kit::paintShadow(p, shape, kit::Container::kEffectElevation, Theme::scheme().shadow);
      p.fillPath(shape, kit::Container::effectFill(std::nullopt));
      p.setFont(host_->labelStyle_.font());
      p.setPen(host_->labelStyle_.color.value_or(Theme::scheme().primary));
      p.drawText(label, Qt::AlignCenter, host_->label_);
      p.restore();
    }

    p.save();
    p.translate(thumbBox.topLeft());
    // Set before the shadow is painted, so that neither shadow nor fill shows inside the chevrons.
    p.setClipPath(arrowClip(thumbBox.size()));
    const QPainterPath shape = kit::shapePath(QRectF(1, 1, DraggableScrollbar::kThumbWidth, DraggableScrollbar::kThumbHeight), R / 3);
    kit::paintShadow(p, shape, kit::Container::kEffectElevation, Theme::scheme().shadow);
    p.fillPath(shape, kit::Container::effectFill(host_->thumbColor_.isValid() ? host_->thumbColor_
                                                                           : Theme::scheme().primary));
    p.restore();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // Screen coordinates, because the layer itself moves during a drag and a local y would shift
    // with it.
    pressY_ = e->globalPosition().y();
    started_ = false;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || pressY_ < 0) return;
    const double y = e->globalPosition().y();
    if (!started_) {
      if (std::abs(y - pressY_) < 1) return;  // a mouse drag starts after 1 px
      started_ = true;
      // The distance that starts the drag is not applied: pressed at 100 and moved to 103, the
      // thumb stays; moved on to 108, it gets 5.
      pressY_ = y;
      host_->dragStart();
      return;
    }
    host_->dragUpdate(y - pressY_);
    pressY_ = y;
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    // Releasing changes nothing: the letter stays chosen and the thumb stays put.
    pressY_ = -1;
    started_ = false;
  }

 private:
  DraggableScrollbar* host_;
  double pressY_ = -1;
  bool started_ = false;
};

DraggableScrollbar::DraggableScrollbar(QAbstractScrollArea* child, QColor thumbColor, LabelBuilder labelBuilder,
                                       QWidget* parent)
    : QWidget(parent),
      child_(child),
      thumbColor_(thumbColor),
      labelBuilder_(std::move(labelBuilder)),
      thumbAnimation_(kShowHideMs, 0, this),
      labelAnimation_(kShowHideMs, 0, this) {
  labelStyle_ = Typography::regular().withSize(28).withWeight(700);
  child_->setParent(this);
  // Only hides the native bar; its value and range still drive scrolled().
  child_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, moves would arrive only while a button is held, and hover could not be
  // followed.
  child_->viewport()->setMouseTracking(true);
  child_->viewport()->installEventFilter(this);
  setMouseTracking(true);  // the column's hover: the column itself takes no pointer
  column_ = new LetterColumn(this);
  thumbLayer_ = new ThumbLayer(this);
  thumbLayer_->installEventFilter(this);
  lastScrollValue_ = child_->verticalScrollBar()->value();
  connect(child_->verticalScrollBar(), &QScrollBar::valueChanged, this, &DraggableScrollbar::scrolled);
  for (auto* a : {&thumbAnimation_, &labelAnimation_})
    connect(a, &kit::AnimationController::ticked, this, [this] {
      // Placing the layers on a tick as well shows the thumb layer once the value leaves 0 and
      // hides it when it is back there.
      column_->update();
      placeLayers();
    });
  fadeOut_.setSingleShot(true);
  fadeOut_.setInterval(kHideDelayMs);
  connect(&fadeOut_, &QTimer::timeout, this, [this] {
    thumbAnimation_.reverse();
    labelAnimation_.reverse();
  });
  placeLayers();
}

QRect DraggableScrollbar::thumbRect() const {
  if (thumbAnimation_.value() <= 0) return {};
  // 22 wide alone, 76 with the label and its gap.
  const double w = kThumbBoxWidth + (label_.isEmpty() ? 0 : kLabelSide + kLabelGap);
  return QRectF(width() - kThumbRightPadding - w, barOffset_, w, kThumbBoxHeight).toAlignedRect();
}

void DraggableScrollbar::placeLayers() {
  child_->setGeometry(0, 0, std::max(0, width() - int(kColumnWidth)), height());
  column_->setGeometry(QRectF(width() - kColumnWidth, 0, kColumnWidth, height()).toRect());
  const QRect r = thumbRect();
  // Hidden, the thumb layer takes no pointer at all.
  thumbLayer_->setVisible(!r.isEmpty());
  if (!r.isEmpty()) thumbLayer_->setGeometry(r);
  // The order matters: the thumb has to end up above the column.
  column_->raise();
  thumbLayer_->raise();
  thumbLayer_->update();
}

void DraggableScrollbar::resizeEvent(QResizeEvent*) {
  // A lower widget shortens the thumb's travel. The inner max keeps the upper bound from falling
  // below 0 when the widget is shorter than the thumb, which std::clamp does not allow.
  barOffset_ = std::clamp(barOffset_, 0.0, std::max(0.0, barMaxScrollExtent()));
  refreshLabel();
  placeLayers();
}

void DraggableScrollbar::runForward(kit::AnimationController& a) {
  // Scroll and drag steps come in quick succession; an animation already running forward, or
  // finished at 1, is left alone.
  if (a.status() != kit::AnimationController::Status::forward || !a.isAnimating()) {
    if (a.value() < 1.0) a.forward();
  }
}

void DraggableScrollbar::startFadeOut() { fadeOut_.start(); }

void DraggableScrollbar::scrolled(int value) {
  const double d = value - lastScrollValue_;
  // Stored even while a letter is chosen, so that scrolling done in that time does not reach the
  // thumb as one jump after clear().
  lastScrollValue_ = value;
  if (dragging_) return;
  // The thumb moves by the list's step scaled to its own travel: with a height of 442 (travel 400)
  // and a maximum of 2000, scrolling by 100 moves it 20.
  const QScrollBar* bar = child_->verticalScrollBar();
  const double viewMax = bar->maximum();
  // With nothing to scroll the ratio has no value: the thumb stays where it is.
  if (viewMax > 0)
    barOffset_ = std::clamp(barOffset_ + d * barMaxScrollExtent() / viewMax, 0.0, std::max(0.0, barMaxScrollExtent()));
  viewOffset_ = std::clamp(viewOffset_ + d, static_cast<double>(bar->minimum()), viewMax);
  runForward(thumbAnimation_);
  fadeOut_.start();
  placeLayers();
}

void DraggableScrollbar::refreshLabel() {
  if (!dragging_) {
    label_.clear();
    return;
  }
  const double barMax = barMaxScrollExtent();
  // With no travel the fraction is 0 rather than a division by zero. The builder may have side
  // effects: letterLabelBuilder() schedules its letter on each call, including one caused by a
  // resize.
  const double fraction = barMax > 0 ? barOffset_ / barMax : 0;
  label_ = labelBuilder_ ? labelBuilder_(viewOffset_ + barOffset_ + kThumbHeight / 2, fraction) : QString();
}

void DraggableScrollbar::dragStart() {
  // Must come before refreshLabel(), which empties the label while dragging_ is false.
  dragging_ = true;
  labelAnimation_.forward();
  // A hide still pending from an earlier scroll must not fire while a letter is chosen.
  fadeOut_.stop();
  refreshLabel();
  placeLayers();
}

void DraggableScrollbar::dragUpdate(double dy) {
  runForward(thumbAnimation_);
  // Movement past an end is dropped: at 0, a step of -30 leaves the thumb at 0 and a following +10
  // puts it at 10.
  if (dragging_) barOffset_ = std::clamp(barOffset_ + dy, 0.0, std::max(0.0, barMaxScrollExtent()));
  refreshLabel();
  placeLayers();
}

void DraggableScrollbar::clear() {
  library::letterProvider().set(std::nullopt);
  fadeOut_.start();
  // Reset before refreshLabel(), so that the label is emptied and placeLayers() narrows the layer
  // to the thumb.
  dragging_ = false;
  barOffset_ = 0;
  refreshLabel();
  placeLayers();
}

void DraggableScrollbar::setColumnHovered(bool hovered) {
  // Only a change gets through, so moving about inside the column does not request the delay
  // again.
  if (hovered == columnHovered_) return;
  columnHovered_ = hovered;
  // The delayed calls may run after this widget is gone; the guarded pointer is then null.
  QPointer<DraggableScrollbar> self(this);
  if (hovered) {
    Debouncer::call([self] { if (self) self->runForward(self->thumbAnimation_); }, 500, QStringLiteral("scrollbar"), this);
  } else if (!dragging_) {
    Debouncer::call([self] { if (self) self->thumbAnimation_.reverse(); }, 1000, QStringLiteral("scrollbar"), this);
  }
}

void DraggableScrollbar::mouseMoveEvent(QMouseEvent* e) {
  setColumnHovered(e->position().x() >= width() - kColumnWidth);
}

void DraggableScrollbar::leaveEvent(QEvent*) {
  if (!thumbLayer_->underMouse()) setColumnHovered(false);
}

void DraggableScrollbar::wheelEvent(QWheelEvent* e) {
  // The wheel over the column scrolls the list as over the list.
  QCoreApplication::sendEvent(child_->viewport(), e);
}

bool DraggableScrollbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = child_->viewport()->mapTo(this, e->position());
        setColumnHovered(at.x() >= width() - kColumnWidth);
        break;
      }
      case QEvent::Leave:
        // With a label, the thumb layer reaches over the list, so leaving the viewport can mean
        // entering the thumb, which keeps the hover.
        if (!thumbLayer_->underMouse()) setColumnHovered(false);
        break;
      case QEvent::MouseButtonPress: {
        // While a letter is chosen, a right click or the back button clears it.
        const auto* e = static_cast<QMouseEvent*>(event);
        if (dragging_ && (e->button() == Qt::RightButton || e->button() == Qt::BackButton)) clear();
        break;
      }
      default:
        break;
    }
  } else if (watched == thumbLayer_) {
    if (event->type() == QEvent::Enter) setColumnHovered(true);
    if (event->type() == QEvent::Leave) {
      // Off the thumb: still hovering only when the pointer went on into the column.
      const QPoint at = mapFromGlobal(QCursor::pos());
      // The rect check is needed because a point beyond the right edge also passes the x test.
      setColumnHovered(rect().contains(at) && at.x() >= width() - kColumnWidth);
    }
  }
  // The base filter returns false, so the list still handles the events seen here, including the
  // click that clears a letter.
  return QWidget::eventFilter(watched, event);
}
