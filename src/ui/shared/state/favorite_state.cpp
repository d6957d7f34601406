/*
 * The flag is a function-local static, built on first call as false.
 */
#include "ui/shared/state/favorite_state.h"

namespace favorite_page {
lumo::StateProvider<bool>& favoriteProvider() {
  static lumo::StateProvider<bool> p{[] { return false; }};
  return p;
}
}  // namespace favorite_page
