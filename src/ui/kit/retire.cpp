/*
 * Detaches a widget now and leaves its deletion to the event loop.
 */
#include "ui/kit/retire.h"

#include <QWidget>

namespace kit {

void retire(QWidget* w) {
  if (!w) return;
  w->hide();
  w->setParent(nullptr);
  w->deleteLater();
}

}  // namespace kit
