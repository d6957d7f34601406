#pragma once

// The left rail's tab buttons and the round transport buttons.
//
// `tabButton`: a 36 x 36 elevated kit button, no padding, showing only an
// icon in `color` (none: the button's foreground, which follows the theme). `playButton`: the same round button with an icon turned
// by `angle` radians (the transport buttons of the player panels; the one
// that follows the player is ui/shared's PlayButton).

#include "ui/kit/control_kit/icons.h"

#include <QColor>

#include <functional>
#include <optional>

namespace kit {

class Button;

Button* tabButton(const IconData& icon, std::function<void()> onTap, std::optional<QColor> color);
Button* playButton(const IconData& icon, std::function<void()> onTap, double angle = 0);

}  // namespace kit
