#include "ui/shared/widgets/overlay_entry.h"

namespace overlay {
void removeEntry(lumo::StateProvider<QPointer<QWidget>>& entry) {
  if (QWidget* panel = entry.read()) {
    panel->hide();
    panel->deleteLater();
  }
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
