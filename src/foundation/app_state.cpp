/*
 * Holds one boolean provider, built on the first call and starting at false.
 */
#include "foundation/app_state.h"

lumo::StateProvider<bool>& appStateProvider() {
  static lumo::StateProvider<bool> provider{[] { return false; }, lumo::Disposal::autoDispose};
  return provider;
}
