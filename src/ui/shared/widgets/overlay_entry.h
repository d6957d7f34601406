#pragma once

// The one hover overlay that may be open over the window: the search bar's
// history list or the popup menu's add-to-track-list card. Whoever opens one
// first removes what the state holds, so the two are never open together.
// Kept for the life of the process; the state is the overlay widget or null.

#include "foundation/state.h"

#include <QPointer>
#include <QWidget>

namespace overlay {
// Removes the panel `entry` holds, if any, and sets it to none. Every
// floating panel's provider holds its panel this way.
void removeEntry(lumo::StateProvider<QPointer<QWidget>>& entry);
}  // namespace overlay

namespace search_widget {

lumo::StateProvider<QPointer<QWidget>>& overlayEntryProvider();

// Removes the overlay the state holds (if any) and sets the state to none.
void removeOverlayEntry();

}  // namespace search_widget
