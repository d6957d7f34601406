#pragma once

// Records the paint events a widget receives: the region of each, in order,
// from watch() (or construction) until stop() or the spy's end.

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

namespace lumo::test {

class PaintSpy : public QObject {
 public:
  PaintSpy() = default;
  explicit PaintSpy(QWidget* widget) { watch(widget); }

  void watch(QWidget* widget) {
    stop();
    widget_ = widget;
    widget->installEventFilter(this);
  }
  void stop() {
    if (widget_) widget_->removeEventFilter(this);
    widget_ = nullptr;
  }
  void clear() { regions.clear(); }

  // All of it together.
  QRegion painted() const {
    QRegion all;
    for (const QRegion& r : regions) all += r;
    return all;
  }
  // Each event's bounding rectangle (its rect()).
  QList<QRect> rects() const {
    QList<QRect> out;
    for (const QRegion& r : regions) out << r.boundingRect();
    return out;
  }

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) regions << static_cast<QPaintEvent*>(e)->region();
    return false;
  }

  QList<QRegion> regions;

 private:
  QPointer<QWidget> widget_;
};

}  // namespace lumo::test
