#pragma once

// The app-wide corner radius: the radius of the stored "radiusWidth" index
// from the start (the settings page offers 6, 12, 24 and 36). Screens
// derive their corner radii from `luRadius()`; the application root watches
// `radiusWidtProvider` (the name keeps its established spelling) and
// rebuilds on a change.

#include "foundation/state.h"

lumo::StateProvider<double>& radiusWidtProvider();
double luRadius();

// 6, 12, 24, 36 for the indexes 0 to 3; 12 for anything else.
double radiusForIndex(int index);
