#pragma once

// `GestureDetector`: a box around one child that reports the gestures of
// ui/shared/gestures/gestures.h (taps, double taps, right-button double taps,
// long presses, pans, the mouse side buttons) made on the child.
//
//   gestures::GestureCallbacks c;
//   c.onSecondaryDoubleTap = [] { ... };
//   c.supportedDevices = {gestures::DeviceKind::mouse};
//   auto* d = new GestureDetector(content, c);
//
// Detectors nest: a press is offered to every detector under it, innermost
// first, and they compete in one arena (an inner detector with only
// `onPanStart` takes the drags that begin inside it from an outer one).
//
// The detector never consumes Qt's events: the widgets inside still get
// their presses and clicks. A press on a control that handles its own
// clicks (a kit or Qt button, a text field, a slider, or any widget with
// the property "gestureOpaque") is left to that control and not offered
// to the detectors around it. A widget that acts on other buttons itself
// (a row that opens its menu on a right click) claims them with
// `claimButtons`: a press of a claimed button on it is its own too, so the
// window's right click does not also go back. One application-wide filter
// (installed with the first detector) turns Qt's mouse events into pointer
// events.
//
// UI thread only.

#include "ui/shared/gestures/gestures.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class GestureDetector : public QWidget {
  Q_OBJECT
 public:
  explicit GestureDetector(QWidget* child, gestures::GestureCallbacks callbacks = {}, QWidget* parent = nullptr);
  ~GestureDetector() override;

  // New callbacks on the same recognizers.
  void setCallbacks(gestures::GestureCallbacks callbacks);
  QWidget* child() const { return child_; }
  gestures::GestureTarget& target() { return target_; }

  // Qt's mouse buttons as pointer button masks.
  static int buttonMask(Qt::MouseButtons buttons);
  // Ends the pressed pointer with a cancel: called when the system takes
  // the mouse away (a window move or resize), since no release will come.
  static void cancelPointer();
  // Whether `w` handles its own clicks (see above): a press on it is its own.
  static bool isControl(const QWidget* w);

  // Presses of `buttons` (gestures:: button masks) on `w`, or on a child of
  // it, are `w`'s own where `at` (given the press's global position) says
  // so, everywhere when `at` is empty. A later claim of the same buttons on
  // `w` replaces the earlier one, claims of other buttons stand beside it;
  // the claims end with `w`.
  static void claimButtons(QWidget* w, int buttons, std::function<bool(const QPointF& global)> at = {});
  // Whether a press of `buttons` at `global` on `w` is `w`'s own by a claim.
  static bool claims(const QWidget* w, int buttons, const QPointF& global);

 private:
  QPointer<QWidget> child_;
  gestures::GestureTarget target_;
};
