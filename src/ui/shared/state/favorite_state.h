#pragma once

#include "foundation/state.h"

namespace favorite_page {
// The favourites page's flag; the window's back action clears it.
lumo::StateProvider<bool>& favoriteProvider();
}  // namespace favorite_page
