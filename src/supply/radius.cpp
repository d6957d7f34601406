/*
 * Keeps one shared corner radius and reads it at each call.
 */
#include "supply/radius.h"

lumo::StateProvider<double>& radiusWidtProvider() {
  static lumo::StateProvider<double> p([] { return 12.0; });
  return p;
}

double luRadius() { return radiusWidtProvider().read(); }
