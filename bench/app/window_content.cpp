#include "app/window_content.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bench {

namespace {

// A window that is gone or not yet viewable answers a grab with an error;
// the grab then reads as "cannot tell" instead of ending the benchmark.
int ignoreError(Display*, XErrorEvent*) { return 0; }

constexpr int kCell = 32;

}  // namespace

WindowContent::WindowContent(const QString& display) {
  display_ = XOpenDisplay(display.toLatin1().constData());
  if (display_) XSetErrorHandler(ignoreError);
}

WindowContent::~WindowContent() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

int WindowContent::filledCells(unsigned long window) {
  auto* dpy = static_cast<Display*>(display_);
  if (!dpy) return -1;
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable) return -1;
  XImage* image = XGetImage(dpy, window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return -1;
  int filled = 0;
  for (int top = 0; top < attrs.height; top += kCell) {
    for (int left = 0; left < attrs.width; left += kCell) {
      const unsigned long first = XGetPixel(image, left, top);
      bool uniform = true;
      for (int y = top; uniform && y < top + kCell && y < attrs.height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image->data) + long(y) * image->bytes_per_line;
        for (int x = left; x < left + kCell && x < attrs.width; ++x) {
          const unsigned long pixel =
              image->bits_per_pixel == 32 ? (reinterpret_cast<const quint32*>(row)[x] & 0xffffff) : XGetPixel(image, x, y);
          if (pixel != (image->bits_per_pixel == 32 ? (first & 0xffffff) : first)) {
            uniform = false;
            break;
          }
        }
      }
      if (!uniform) ++filled;
    }
  }
  XDestroyImage(image);
  return filled;
}

}  // namespace bench
