/*
 * Works out a popup menu's position, size and animation fractions as pure functions that keep no
 * state. Placement centres the current entry on the anchor first and clamps to the overlay
 * afterwards, so the clamp wins. For the animation, menuValue turns the raw run into v, and the
 * opacity and growth functions each cut their own window out of v.
 */
#include "ui/kit/control_kit/menu_rules.h"

#include <algorithm>
#include <cmath>

namespace menu_rules {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double interval(double v, double begin, double end) {
  // An empty window acts as a step and avoids dividing by zero: heightFactor with n = 0 gives 1 at
  // v = 0.
  if (end <= begin) return v >= end ? 1.0 : 0.0;
  return clamp01((v - begin) / (end - begin));
}
}  // namespace

// In list mode each index adds 28 here, and menuPosition subtracts 28 for each 28-high entry above
// the current one, so the index cancels out.
double anchorShift(bool split, int index, double triggerHeight) {
  // Integer arithmetic in list mode, as the list steps are whole pixels.
  const double extra = split ? 37.5 * index + 16 : static_cast<double>(28 * index + 12);
  return triggerHeight + extra;
}

QSizeF maxMenuSize(QSizeF overlay) {
  return {std::max(0.0, overlay.width() - 2 * kScreenPadding), std::max(0.0, overlay.height() - 2 * kScreenPadding)};
}

QPointF menuPosition(QSizeF overlay, const RelativeRect& anchor, QSizeF menuSize, std::optional<int> selected,
                     const QList<double>& itemHeights) {
  double y = anchor.top;
  if (selected && *selected >= 0 && *selected < itemHeights.size()) {
    const double buttonHeight = overlay.height() - anchor.top - anchor.bottom;
    double offset = kVerticalPadding;
    for (int i = 0; i < *selected; ++i) offset += itemHeights[i];
    offset += itemHeights[*selected] / 2;
    // With 28-high entries, entry 2 has offset 8 + 56 + 14 = 78; an anchor at top 100, 40 high,
    // gives y = 100 + 20 - 78 = 42.
    y = y + buttonHeight / 2 - offset;
  }
  // Ties go left: the menu always lays out left to right.
  const double x = anchor.left > anchor.right ? overlay.width() - anchor.right - menuSize.width() : anchor.left;

  // Both margins hold only for a menu no larger than maxMenuSize.
  double fx = x, fy = y;
  if (fx < kScreenPadding) fx = kScreenPadding;
  else if (fx + menuSize.width() > overlay.width() - kScreenPadding) fx = overlay.width() - menuSize.width() - kScreenPadding;
  if (fy < kScreenPadding) fy = kScreenPadding;
  else if (fy + menuSize.height() > overlay.height() - kScreenPadding) fy = overlay.height() - menuSize.height() - kScreenPadding;
  return {fx, fy};
}

double menuWidth(double intrinsicWidth, const BoxConstraints& c) {
  // The 1e-9 keeps rounding error from adding a step: 112 stays 112, 113 becomes 168.
  double w = std::ceil(intrinsicWidth / kWidthStep - 1e-9) * kWidthStep;
  w = std::max(w, c.minWidth);
  // Applied last, so the maximum beats both the minimum and the 56 step.
  if (c.maxWidth) w = std::min(w, *c.maxWidth);
  return w;
}

double menuValue(double raw, bool closing) { return closing ? interval(raw, 0, 2.0 / 3.0) : clamp01(raw); }

// For n = 4 the unit is 1/5.5: entry 0 fades in over 0.18 to 0.45, and entry 3 over 0.73 to 1.
double entryOpacity(int i, int n, double v) {
  const double unit = 1.0 / (n + 1.5);
  return interval(v, (i + 1) * unit, std::min(1.0, (i + 2.5) * unit));
}

double widthFactor(int n, double v) { return interval(v, 0, 1.0 / (n + 1.5)); }
double heightFactor(int n, double v) { return interval(v, 0, n * (1.0 / (n + 1.5))); }
double menuOpacity(double v) { return interval(v, 0, 1.0 / 3.0); }

}  // namespace menu_rules
