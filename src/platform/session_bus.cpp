#include "platform/session_bus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

namespace platform {

void useOnlyARunningSessionBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  // A systemd user session has its bus at $XDG_RUNTIME_DIR/bus without
  // naming it in the environment.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime + "/bus")).exists()) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    return;
  }
  // An address of no known kind: a request fails at once, and nothing starts.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace platform
