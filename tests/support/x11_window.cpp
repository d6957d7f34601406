/*
 * Each free function opens its own connection to the named display, does one thing and closes it
 * again. X11MapWatch instead keeps one connection for its lifetime, because the server reports
 * maps only to a client that has already selected them. Its drain() and waitForMap() consume the
 * same queue, so a map taken by one is gone for the other.
 */
#include "support/x11_window.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <poll.h>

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
  // With an empty event mask the event goes to the client that created the window, whatever it has
  // selected.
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

namespace lumo::test {

X11MapWatch::X11MapWatch(const QString& display) {
  Display* dpy = XOpenDisplay(display.toLatin1().constData());
  if (!dpy) return;
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  // Waits until the server has handled the selection, so a window mapped after the constructor
  // returns is heard.
  XSync(dpy, False);
  display_ = dpy;
}

X11MapWatch::~X11MapWatch() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void X11MapWatch::drain() {
  auto* dpy = static_cast<Display*>(display_);
  if (!dpy) return;
  // The round trip first brings in maps the server has already reported, so they are dropped too.
  XSync(dpy, False);
  while (XPending(dpy) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
}

unsigned long X11MapWatch::waitForMap(int timeoutMs) {
  auto* dpy = static_cast<Display*>(display_);
  if (!dpy) return 0;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // Events Xlib has already read from the socket would not wake poll(), so its queue is emptied
    // before sleeping.
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
      // passed over.
      if (ev.type == MapNotify && !ev.xmap.override_redirect) return ev.xmap.window;
    }
    // The limit covers the whole wait: of 1000 ms, an unrelated event after 300 leaves 700 for the
    // next poll.
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return 0;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left));
  }
}

}  // namespace lumo::test
