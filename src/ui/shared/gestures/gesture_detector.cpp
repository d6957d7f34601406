#include "ui/shared/gestures/gesture_detector.h"

#include <algorithm>

#include <QApplication>
#include <QList>
#include <QHash>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QVBoxLayout>

namespace {

gestures::DeviceKind kindOf(const QMouseEvent* e) {
  if (e->source() == Qt::MouseEventSynthesizedBySystem || e->source() == Qt::MouseEventSynthesizedByQt)
    return gestures::DeviceKind::touch;
  const QPointingDevice* device = e->pointingDevice();
  if (!device) return gestures::DeviceKind::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::Mouse:
    case QInputDevice::DeviceType::Puck: return gestures::DeviceKind::mouse;
    case QInputDevice::DeviceType::TouchPad: return gestures::DeviceKind::trackpad;
    case QInputDevice::DeviceType::TouchScreen: return gestures::DeviceKind::touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return device->pointerType() == QPointingDevice::PointerType::Eraser ? gestures::DeviceKind::invertedStylus
                                                                           : gestures::DeviceKind::stylus;
    default: return gestures::DeviceKind::unknown;
  }
}

}  // namespace

bool GestureDetector::isControl(const QWidget* w) {
  return w->inherits("kit::Button") || w->inherits("QAbstractButton") || w->inherits("QLineEdit") ||
         w->inherits("QAbstractSpinBox") || w->inherits("QAbstractSlider") || w->inherits("QTextEdit") ||
         w->property("gestureOpaque").toBool();
}

namespace {

struct Claim {
  int buttons = 0;
  std::function<bool(const QPointF&)> at;
};

QHash<const QWidget*, QList<Claim>>& claimsByWidget() {
  static QHash<const QWidget*, QList<Claim>> claims;
  return claims;
}

}  // namespace

void GestureDetector::claimButtons(QWidget* w, int buttons, std::function<bool(const QPointF& global)> at) {
  const bool first = !claimsByWidget().contains(w);
  auto& claims = claimsByWidget()[w];
  const auto same = std::find_if(claims.begin(), claims.end(), [&](const Claim& c) { return c.buttons == buttons; });
  if (same != claims.end()) *same = Claim{buttons, std::move(at)};
  else claims.append(Claim{buttons, std::move(at)});
  if (first)
    QObject::connect(w, &QObject::destroyed, qApp, [w] { claimsByWidget().remove(w); });
}

bool GestureDetector::claims(const QWidget* w, int buttons, const QPointF& global) {
  const auto it = claimsByWidget().constFind(w);
  if (it == claimsByWidget().constEnd()) return false;
  return std::any_of(it->begin(), it->end(), [&](const Claim& c) {
    return (c.buttons & buttons) == buttons && (!c.at || c.at(global));
  });
}

namespace {

// Turns the mouse events Qt delivers to widgets into pointer events. Qt
// offers one press to the widget under the cursor and then to its parents
// while they ignore it; the application filter sees each offer, so offers
// of an event already handled are skipped.
class PointerInput final : public QObject {
 public:
  static PointerInput& instance() {
    static auto* input = new PointerInput;
    return *input;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
      return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    const Seen seen{type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type, e->timestamp(),
                    e->buttons(), e->button(), e->globalPosition()};
    if (seen == last_) return false;
    last_ = seen;
    handle(widget, e);
    return false;
  }

 private:
  struct Seen {
    QEvent::Type type = QEvent::None;
    quint64 timestamp = 0;
    Qt::MouseButtons buttons;
    Qt::MouseButton button = Qt::NoButton;
    QPointF position;
    bool operator==(const Seen&) const = default;
  };

  void handle(QWidget* receiver, QMouseEvent* e) {
    using gestures::PointerEvent;
    PointerEvent p;
    p.position = e->globalPosition();
    p.buttons = GestureDetector::buttonMask(e->buttons());
    p.kind = kindOf(e);
    auto& binding = gestures::GestureBinding::instance();
    const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (press && p.buttons == GestureDetector::buttonMask(e->button())) {
      // The last press never saw its release (a window drag or resize
      // took the mouse away): end it before the new one starts.
      cancel();
      down_ = true;
      p.type = PointerEvent::Type::down;
      p.pointer = ++pointer_;
      QList<gestures::GestureTarget*> path;
      for (QWidget* w = receiver; w; w = w->parentWidget()) {
        if (auto* d = qobject_cast<GestureDetector*>(w); d && d->isEnabled() && d->isVisible()) path << &d->target();
        // A press on a control that handles its own clicks is the control's:
        // double-clicking a button must not also maximise the window.
        else if (GestureDetector::isControl(w)) break;
        // So is a press of a button the widget claimed: a right click that
        // opens a row's menu must not also go back under it.
        else if (GestureDetector::claims(w, p.buttons, p.position)) break;
      }
      binding.dispatch(p, path);
      return;
    }
    if (!down_) return;  // hovering
    p.pointer = pointer_;
    if (e->type() == QEvent::MouseButtonRelease && p.buttons == 0) {
      p.type = PointerEvent::Type::up;
      down_ = false;
    } else {
      // Moves, and other buttons going down or up while one is held.
      p.type = PointerEvent::Type::move;
    }
    binding.dispatch(p);
  }

  PointerInput() { qApp->installEventFilter(this); }

 public:
  void cancel() {
    if (!down_) return;
    down_ = false;
    gestures::GestureBinding::instance().dispatch(
        {gestures::PointerEvent::Type::cancel, pointer_, QPointF(), 0, gestures::DeviceKind::mouse});
  }

 private:
  Seen last_;
  bool down_ = false;
  int pointer_ = 0;
};

}  // namespace

int GestureDetector::buttonMask(Qt::MouseButtons buttons) {
  int mask = 0;
  if (buttons & Qt::LeftButton) mask |= gestures::primary;
  if (buttons & Qt::RightButton) mask |= gestures::secondary;
  if (buttons & Qt::MiddleButton) mask |= gestures::tertiary;
  if (buttons & Qt::BackButton) mask |= gestures::back;
  if (buttons & Qt::ForwardButton) mask |= gestures::forward;
  return mask;
}

void GestureDetector::cancelPointer() { PointerInput::instance().cancel(); }

GestureDetector::GestureDetector(QWidget* child, gestures::GestureCallbacks callbacks, QWidget* parent)
    : QWidget(parent), child_(child), target_(std::move(callbacks)) {
  PointerInput::instance();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
  target_.setLocalMapper([this](const QPointF& global) { return mapFromGlobal(global); });
}

GestureDetector::~GestureDetector() = default;

void GestureDetector::setCallbacks(gestures::GestureCallbacks callbacks) { target_.update(std::move(callbacks)); }
