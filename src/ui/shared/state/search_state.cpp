/*
 * Both providers are function-local statics built on first call; the flag starts false and the
 * text null.
 */
#include "ui/shared/state/search_state.h"

namespace search_widget {
lumo::StateProvider<bool>& searchProvider() {
  static lumo::StateProvider<bool> p{[] { return false; }};
  return p;
}
lumo::StateProvider<QString>& searchQueryProvider() {
  static lumo::StateProvider<QString> p{[] { return QString(); }};
  return p;
}
}  // namespace search_widget
