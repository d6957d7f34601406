#pragma once

// The app-wide corner radius (12 at first; the settings page offers 6, 12,
// 24 and 36). Screens derive their corner radii from `luRadius()`; the
// application root watches `radiusWidtProvider` and rebuilds on a change.

#include "common/utils/state.h"

lumo::StateProvider<double>& radiusWidtProvider();
double luRadius();
