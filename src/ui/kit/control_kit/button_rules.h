#pragma once

// The button's layout and style rules, apart from any drawing.
//
// A button's content is its `child`, or its icon and label side by side or
// stacked (`ButtonAlign`). The gap between the two is a spacer of `gap`
// pixels, except for three codes: a gap that rounds to 0 means no spacer,
// -1 expands the first child, -2 the second. Without an explicit padding a
// button with a label gets 12 on every side and a minimum of 48 x 24, an
// icon-only button 4 and 24 x 24.

#include <QMarginsF>
#include <QSizeF>

#include <cmath>
#include <optional>

enum class ButtonType { simple, text, icon, filled, toggle, link, outline };
enum class ButtonAlign { left, right, top, bottom };

namespace button_rules {

enum class GapKind { none, spacer, expandFirst, expandSecond };

struct Gap {
  GapKind kind = GapKind::spacer;
  double spacer = 0;  // only for GapKind::spacer; never negative
};

// Rounds halves away from zero, as the gap codes are compared.
inline Gap resolveGap(double gap) {
  const long g = std::lround(gap);
  if (g == -1) return {GapKind::expandFirst, 0};
  if (g == -2) return {GapKind::expandSecond, 0};
  if (g == 0) return {GapKind::none, 0};
  // Codes below -2 are used by no caller: treat them as no spacer.
  if (gap < 0) return {GapKind::none, 0};
  return {GapKind::spacer, gap};
}

inline QMarginsF defaultPadding(bool hasLabel) {
  const double p = hasLabel ? 12 : 4;
  return {p, p, p, p};
}

inline QMarginsF padding(const std::optional<QMarginsF>& explicitPadding, bool hasLabel) {
  return explicitPadding.value_or(defaultPadding(hasLabel));
}

inline QSizeF minimumSize(bool hasLabel) { return {hasLabel ? 48.0 : 24.0, 24.0}; }

// The minimum of the content box from `width`/`height`: `width` less the
// explicit horizontal padding (0 when none). {0,0} when neither is set.
inline QSizeF contentMinimum(std::optional<double> width, std::optional<double> height,
                             const std::optional<QMarginsF>& explicitPadding) {
  if (!width) return {0, height.value_or(0)};
  const double h = explicitPadding ? explicitPadding->left() + explicitPadding->right() : 0.0;
  return {std::max(0.0, *width - h), height.value_or(0)};
}

// Index above 5 shows as an outlined button.
inline ButtonType kindOf(int index) {
  if (index < 0) return ButtonType::simple;
  if (index > 5) return ButtonType::outline;
  return static_cast<ButtonType>(index);
}

}  // namespace button_rules
