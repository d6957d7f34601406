/*
 * Asks the X11 window manager to add or remove a window's skip-taskbar state. setSkipTaskbar looks
 * up two atoms by name and sends them in a client message; without xcb, an X11 connection or a
 * native window handle, it falls through to a log line instead.
 */
#include "platform/x11_window_state.h"

#include "common/utils/log.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(LUMO_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace x11_state {

namespace {
#if defined(LUMO_HAVE_XCB)
// Blocks for a server round trip. The 0 lets the server create a missing name; the reply is ours
// to free.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  free(reply);
  return a;
}
#endif
}  // namespace

void setSkipTaskbar(QWidget* window, bool skip) {
#if defined(LUMO_HAVE_XCB)
  // Other platforms may answer the X11 interface without a connection.
  auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  // windowHandle() is tested before winId(), which would otherwise create the native window as a
  // side effect.
  if (x11 && x11->connection() && window && window->windowHandle()) {
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = state;
    ev.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    ev.data.data32[1] = skipTaskbar;
    ev.data.data32[3] = 1;  // a normal application asks
    // Sent to the root window, where the window manager listens through these masks; ev.window
    // names the window meant.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    // xcb buffers requests, so without a flush this one could wait unsent.
    xcb_flush(c);
    return;
  }
#endif
  // One flag for the whole process: later calls stay silent, whichever window or value they carry.
  static bool told = false;
  if (!told) {
    told = true;
    Log::d(QStringLiteral("window: no task bar control on this platform; skip-taskbar is ignored (%1)").arg(skip));
  }
}

}  // namespace x11_state
