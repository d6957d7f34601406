#pragma once

#include "foundation/state.h"

#include <QString>

namespace search_widget {
// Whether the top bar's search box is expanded.
lumo::StateProvider<bool>& searchProvider();
// The search text.
lumo::StateProvider<QString>& searchQueryProvider();
}  // namespace search_widget
