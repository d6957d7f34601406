/*
 * Holds one shared overlay widget as a QPointer, which reads as null once Qt has destroyed the
 * widget, so removing it twice is harmless.
 */
#include "common/widgets/overlay_entry.h"

namespace search_widget {

lumo::StateProvider<QPointer<QWidget>>& overlayEntryProvider() {
  static lumo::StateProvider<QPointer<QWidget>> provider{[] { return QPointer<QWidget>(); }};
  return provider;
}

void removeOverlayEntry() {
  auto& provider = overlayEntryProvider();
  if (QWidget* entry = provider.read()) {
    entry->hide();
    entry->deleteLater();
  }
  provider.set(QPointer<QWidget>());
}

}  // namespace search_widget
