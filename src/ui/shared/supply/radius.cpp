/*
 * The stored index seeds the provider that `luRadius()` reads; the range check precedes the array
 * access, so -1 never reaches `kRadii`.
 */
#include "ui/shared/supply/radius.h"

#include "foundation/storage.h"

double radiusForIndex(int index) {
  static constexpr double kRadii[] = {6, 12, 24, 36};
  return index >= 0 && index < 4 ? kRadii[index] : 12.0;
}

lumo::StateProvider<double>& radiusWidtProvider() {
  static lumo::StateProvider<double> p([] { return radiusForIndex(sRadiusWidth().get()); });
  return p;
}

double luRadius() { return radiusWidtProvider().read(); }
