/*
 * Provides the shared scan counter; one made after a disposal starts from zero again.
 */
#include "services/scan_item.h"

namespace plugin_service {

lumo::Provider<ScanItem>& scanItemProvider() {
  static lumo::Provider<ScanItem> provider([] { return std::make_unique<ScanItem>(); }, lumo::Disposal::autoDispose);
  return provider;
}

}  // namespace plugin_service
