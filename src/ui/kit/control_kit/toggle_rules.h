#pragma once

// The rules of the kit's two toggleable controls, apart from any drawing:
// the compact switch and the square radio. Colours are resolved from a set
// of interaction states against the theme's colour scheme; sizes and the
// thumb's travel are plain geometry. kit/material draws with these.

#include "foundation/material_color/scheme.h"
#include "ui/kit/control_kit/icons.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

// The interaction states a control's colours depend on.
enum class WidgetState : unsigned { hovered = 1, focused = 2, pressed = 4, selected = 8, disabled = 16 };

class WidgetStates {
 public:
  WidgetStates() = default;
  WidgetStates(std::initializer_list<WidgetState> states) {
    for (WidgetState s : states) bits_ |= static_cast<unsigned>(s);
  }
  bool has(WidgetState s) const { return bits_ & static_cast<unsigned>(s); }
  WidgetStates with(WidgetState s) const { WidgetStates c = *this; c.bits_ |= static_cast<unsigned>(s); return c; }
  WidgetStates without(WidgetState s) const { WidgetStates c = *this; c.bits_ &= ~static_cast<unsigned>(s); return c; }
  bool operator==(const WidgetStates&) const = default;

 private:
  unsigned bits_ = 0;
};

// The theme's tap-target size setting. Desktop themes shrink-wrap, which is
// what this program uses unless a control is told otherwise.
enum class TapTargetSize { padded, shrinkWrap };

struct SwitchFields {
  bool value = false;
  // Told the value the user asks for; the switch never changes `value` itself.
  // Without it the switch is disabled.
  std::function<void(bool)> onChanged;
  std::optional<IconData> thumbIcon;
  double splashRadius = 16;
};

namespace switch_rules {

constexpr double kSwitchWidth = 56;
constexpr double kTrackWidth = 42, kTrackHeight = 26, kTrackRadius = 13;
constexpr double kOutlineWidth = 2;
constexpr double kOffThumbRadius = 9, kIconThumbRadius = 12, kOnThumbRadius = 12, kPressedThumbRadius = 11;
constexpr QSizeF kTransitionalThumbSize{28, 18};
constexpr int kToggleMs = 300, kReactionMs = 100, kFadeMs = 50;
constexpr double kIconSize = 16;

QSizeF switchSize(TapTargetSize target);
// Control width less 40: how far the thumb travels (16).
inline double trackInnerLength(double width) { return width - 40; }
inline double offThumbRadius(bool hasIcon) { return hasIcon ? kIconThumbRadius : kOffThumbRadius; }

// Colours by state (first matching row of the tables).
QColor thumbColor(WidgetStates s, const material_color::ColorScheme& c);
QColor trackColor(WidgetStates s, const material_color::ColorScheme& c);
// None: no outline colour.
std::optional<QColor> trackOutlineColor(WidgetStates s, const material_color::ColorScheme& c);
// None: no halo in these states.
std::optional<QColor> overlayColor(WidgetStates s, const material_color::ColorScheme& c);
QColor iconColor(WidgetStates s, const material_color::ColorScheme& c);

// The thumb's size for the position controller's own value `t`: the forward
// sequence while the position rests at 0 or runs forward, else the backward one.
QSizeF thumbSize(double t, bool forward, QSizeF offSize, QSizeF onSize);

// Top-left of the thumb of size `thumb` at visual position `p` (0 start .. 1
// end) in a control of `control` size.
QPointF thumbOrigin(QSizeF control, QSizeF thumb, double p);
QPointF trackOrigin(QSizeF control);

// The on/off outcome of a released drag: the value asked for.
inline bool dragOutcome(double position) { return position >= 0.5; }

}  // namespace switch_rules

struct RadioFields {
  int value = 0;
  int groupValue = -1;
  double radius = 3;  // corner radius of the outer square; the inner square uses half
  std::function<void(int)> onChanged;
};

namespace radio_rules {

constexpr double kOuterSide = 16, kInnerSide = 8, kStrokeWidth = 2;
constexpr double kSplashRadius = 20;
constexpr int kToggleMs = 200;

QSizeF radioSize(TapTargetSize target);
QColor fillColor(WidgetStates s, const material_color::ColorScheme& c);
QColor overlayColor(WidgetStates s, const material_color::ColorScheme& c);
// Side of the inner square at position `t` (0 .. 8).
inline double innerSide(double t) { return kInnerSide * t; }

}  // namespace radio_rules

// Cubic Bezier easing curves through (0,0), (x1,y1), (x2,y2), (1,1), and the
// flipped form t -> 1 - f(1 - t). Shared by the kit's animations.
struct Cubic {
  double x1, y1, x2, y2;
  double transform(double t) const;
};
namespace curves {
inline constexpr Cubic easeIn{0.42, 0.0, 1.0, 1.0};
inline constexpr Cubic easeOut{0.0, 0.0, 0.58, 1.0};
inline constexpr Cubic easeOutBack{0.175, 0.885, 0.32, 1.275};
inline constexpr Cubic standardEasing{0.2, 0.0, 0.0, 1.0};
inline constexpr Cubic switchThumbIn{0.31, 0.0, 0.56, 1.0};
inline constexpr Cubic emphasized{0.4, 0.0, 0.2, 1.0};
inline constexpr Cubic easeOutCubic{0.215, 0.61, 0.355, 1.0};
}  // namespace curves
double flipped(const Cubic& c, double t);
