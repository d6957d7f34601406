#pragma once

// Where the kit's menu goes and how big it is, apart from any drawing.
//
// A menu is anchored to a rectangle given as insets from the overlay's edges
// (`RelativeRect`). It starts at the anchor's top; when one of its entries is
// the current value, it moves so that this entry's centre sits on the
// anchor's vertical centre. It aligns to the anchor's right edge when the
// anchor is nearer the overlay's right side, else to its left edge, and is
// then kept 8 px inside the overlay.

#include "ui/kit/control_kit/fields.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

struct RelativeRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  static RelativeRect fromRect(const QRectF& rect, const QSizeF& overlay) {
    return {rect.left(), rect.top(), overlay.width() - rect.right(), overlay.height() - rect.bottom()};
  }
  QRectF toRect(const QSizeF& overlay) const {
    return QRectF(QPointF(left, top), QPointF(overlay.width() - right, overlay.height() - bottom));
  }
  bool operator==(const RelativeRect&) const = default;
};

namespace menu_rules {

constexpr double kScreenPadding = 8;     // kept free on every side of the overlay
constexpr double kVerticalPadding = 8;   // above and below a list menu's entries
constexpr double kWidthStep = 56;
constexpr int kTransitionMs = 300;
constexpr double kListEntryStep = 28;    // a 24-high list entry with 2 above and below
constexpr double kGridCellStep = 37.5;

// How far a menu button moves its anchor below the trigger's top so that the
// menu's top lands just under the trigger whatever the current index.
double anchorShift(bool split, int index, double triggerHeight);

// The menu's top-left in the overlay for a menu of `menuSize` (entries of
// `itemHeights`, the current one `selected`). List menus only centre their
// current entry; grids (`split`) do the same with their cell rows.
QPointF menuPosition(QSizeF overlay, const RelativeRect& anchor, QSizeF menuSize, std::optional<int> selected,
                     const QList<double>& itemHeights);

// The largest size a menu may take in the overlay.
QSizeF maxMenuSize(QSizeF overlay);

// A width rounded up to the next multiple of 56, then held within `c`.
double menuWidth(double intrinsicWidth, const BoxConstraints& c);

// The menu's own animation value for the route's raw value: linear while
// opening; while closing the raw run is mapped through [0, 2/3], so the menu
// holds for the first 100 ms and fades over the last 200.
double menuValue(double raw, bool closing);
// The opacity of entry `i` of `n` at menu value `v` (staggered fade-in).
double entryOpacity(int i, int n, double v);
// The growing width and height fractions and the menu's opacity at `v`.
double widthFactor(int n, double v);
double heightFactor(int n, double v);
double menuOpacity(double v);

}  // namespace menu_rules
