#pragma once

// The theme for what the kit does not draw itself: plain Qt widgets (labels,
// dialogs, scroll bars) take the application's font and palette, so both
// come from the kit's typography and the current colour scheme.
//
// `followThemeInApplication()` (start-up, once) sets the kit's body font and
// the scheme's palette for the whole application, and on every step of a
// theme change sets the palette again and repaints every window, so that a
// painter that reads `Theme::scheme()` at paint time is never a step behind.
//
// UI thread only.

#include "foundation/material_color/scheme.h"

#include <QPalette>

namespace kit {

// The palette of plain Qt widgets under `scheme`.
QPalette paletteFor(const material_color::ColorScheme& scheme);

void followThemeInApplication();

}  // namespace kit
