#include "support/x11_window.h"

#include <X11/Xlib.h>

namespace lumo::test {

QSize x11WindowSize(const QString& display, unsigned long window) {
  Display* dpy = XOpenDisplay(display.toLatin1().constData());
  if (!dpy) return {};
  XWindowAttributes attrs{};
  const Status ok = XGetWindowAttributes(dpy, window, &attrs);
  XCloseDisplay(dpy);
  return ok ? QSize(attrs.width, attrs.height) : QSize();
}

bool x11AskToClose(const QString& display, unsigned long window) {
  Display* dpy = XOpenDisplay(display.toLatin1().constData());
  if (!dpy) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(dpy, window, False, NoEventMask, &ev);
  XFlush(dpy);
  XCloseDisplay(dpy);
  return sent != 0;
}

}  // namespace lumo::test

namespace lumo::test {

bool x11HasTray(const QString& display) {
  Display* dpy = XOpenDisplay(display.toLatin1().constData());
  if (!dpy) return false;
  const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
  const bool owned = XGetSelectionOwner(dpy, selection) != None;
  XCloseDisplay(dpy);
  return owned;
}

}  // namespace lumo::test

namespace lumo::test {

bool x11CanConnect(const QString& display) {
  Display* dpy = XOpenDisplay(display.toLatin1().constData());
  if (!dpy) return false;
  XCloseDisplay(dpy);
  return true;
}

}  // namespace lumo::test
