#include "app/window_content.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace bench {

namespace {

// A window that is gone or not yet viewable answers a grab with an error;
// the grab then reads as "cannot tell" instead of ending the benchmark.
int ignoreError(Display*, XErrorEvent*) { return 0; }

constexpr int kCell = 32;

}  // namespace

// A grab through shared memory: the server copies the pixels into a
// segment both share instead of sending them over the socket, so a grab of
// the whole window takes a small part of the time (and of the server's).
struct WindowContent::Shared {
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  int width = 0;
  int height = 0;

  void release(Display* dpy) {
    if (!image) return;
    XShmDetach(dpy, &segment);
    XSync(dpy, False);
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    image = nullptr;
  }

  bool prepare(Display* dpy, int w, int h) {
    if (image && w == width && h == height) return true;
    release(dpy);
    Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
    image = XShmCreateImage(dpy, visual, DefaultDepth(dpy, DefaultScreen(dpy)), ZPixmap, nullptr, &segment, w, h);
    if (!image) return false;
    segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * h, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    const bool attached = XShmAttach(dpy, &segment);
    XSync(dpy, False);
    // Marked for removal now: it goes once both sides have let go.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(segment.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    width = w;
    height = h;
    return true;
  }
};

WindowContent::WindowContent(const QString& display) {
  display_ = XOpenDisplay(display.toLatin1().constData());
  if (!display_) return;
  XSetErrorHandler(ignoreError);
  if (XShmQueryExtension(static_cast<Display*>(display_))) shared_ = new Shared;
}

WindowContent::~WindowContent() {
  if (shared_) {
    shared_->release(static_cast<Display*>(display_));
    delete shared_;
  }
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

int WindowContent::filledCells(unsigned long window) {
  auto* dpy = static_cast<Display*>(display_);
  if (!dpy) return -1;
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable) return -1;
  XImage* image = nullptr;
  const bool viaShared = shared_ && shared_->prepare(dpy, attrs.width, attrs.height) &&
                         XShmGetImage(dpy, window, shared_->image, 0, 0, AllPlanes);
  if (viaShared)
    image = shared_->image;
  else
    image = XGetImage(dpy, window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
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
  if (!viaShared) XDestroyImage(image);
  return filled;
}

}  // namespace bench
