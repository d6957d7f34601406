#include "ui/shared/widgets/overlay_entry.h"

#include "ui/kit/retire.h"

namespace overlay {
void removeEntry(lumo::StateProvider<QPointer<QWidget>>& entry) {
  // Panels close from inside their own Leave or a click on them.
  kit::retire(entry.read());
  entry.set(QPointer<QWidget>());
}
}  // namespace overlay

namespace search_widget {

lumo::StateProvider<QPointer<QWidget>>& overlayEntryProvider() {
  static lumo::StateProvider<QPointer<QWidget>> provider{[] { return QPointer<QWidget>(); }};
  return provider;
}

void removeOverlayEntry() { overlay::removeEntry(overlayEntryProvider()); }

}  // namespace search_widget
