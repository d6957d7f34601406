/*
 * Fades a page's controls in when the pointer moves over it and out again after a delay or when it
 * leaves. An application-wide event filter feeds pointerMoved() and pointerLeft(), both of which
 * go through run(), and changed() carries each animation value out. A close button for a
 * full-window view is built here too.
 */
#include "ui/screens/lyric/pointer_fade.h"

#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "ui/shared/supply/radius.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

PointerFade::PointerFade(QWidget* page, int length) : QObject(page), page_(page) {
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  // Zero or negative lengths become 1 ms, since Qt rejects a negative duration.
  animation_.setDuration(std::max(1, length));
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    Q_EMIT changed(value_);
  });
  // Installed on the application because moves over the page's children are delivered to them and
  // not to the page.
  qApp->installEventFilter(this);
}

PointerFade::~PointerFade() {
  qApp->removeEventFilter(this);
  animation_.stop();
}

void PointerFade::run(bool forward) {
  showing_ = forward;
  animation_.setDirection(forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  if (animation_.state() == QAbstractAnimation::Running) return;
  // Starting a stopped animation jumps to the beginning of its direction, so a forward run at
  // value 1 would drop to 0 and fade in again.
  if ((forward && value_ >= 1.0) || (!forward && value_ <= 0.0)) return;
  animation_.start();
}

void PointerFade::pointerMoved() {
  if (isRunning()) return;
  run(true);
  // The delayed call may fire after this object is gone; the QPointer is null by then.
  QPointer<PointerFade> self(this);
  Debouncer::call([self] {
    if (self) self->run(false);
  }, kHideAfterMs);
}

void PointerFade::pointerLeft() { run(false); }

bool PointerFade::eventFilter(QObject* watched, QEvent* event) {
  if (!page_ || !page_->isVisible()) return false;
  const auto type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::Enter && type != QEvent::Leave) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (type == QEvent::Leave) {
    // Leaving a child often means moving elsewhere within the page, so only the page's own leave
    // hides the controls.
    if (w == page_) pointerLeft();
    return false;
  }
  if (w == page_ || page_->isAncestorOf(w)) pointerMoved();
  return false;
}

namespace full_window {

int controlsFadeMs() { return currentDurationValue() / 3 + 100; }

namespace {

class CloseBox : public QWidget {
 public:
  CloseBox(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("closeButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    kit::IconButtonOptions o;
    o.color = QColor(Qt::white);
    o.radius = luRadius() / 2;
    auto* b = kit::Button::icono(Icons::clear, std::move(onClose), o);
    b->setObjectName(QStringLiteral("closeIcon"));
    layout->addWidget(b);
    kit::followTheme(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), luRadius() / 2, luRadius() / 2);
    p.fillPath(path, kit::withOpacity(Theme::scheme().surface, 0.18));
  }
};

}  // namespace

QWidget* closeButton(std::function<void()> onClose, QWidget* parent) {
  auto* box = new CloseBox(std::move(onClose), parent);
  // No layout of the parent manages the box, so it is sized and placed by hand. If the parent is
  // already visible, the caller has to show it.
  box->adjustSize();
  box->move(24, 24);
  return box;
}

}  // namespace full_window
