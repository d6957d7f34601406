/*
 * Turns the stored animation speed into a duration, read anew at each call, and builds an ease-in
 * curve.
 */
#include "ui/kit/control_kit/animation.h"

#include "foundation/storage.h"

#include <QPointF>

int durationForAnimateSpeed(int animateSpeed) {
  // Out-of-range steps are clamped: -1 gives 0, 7 gives 500.
  if (animateSpeed <= 0) return 0;
  if (animateSpeed == 1) return 100;
  if (animateSpeed == 2) return 300;
  return 500;
}

int currentDurationValue() { return durationForAnimateSpeed(sAnimateSpeed().get()); }

std::chrono::milliseconds currentDuration() { return std::chrono::milliseconds(currentDurationValue()); }

QEasingCurve easeInCurve() {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
  return c;
}
