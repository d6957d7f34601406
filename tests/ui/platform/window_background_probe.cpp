// Shows a window whose background was set through the window host and never
// lets Qt paint it, then prints what the X server put in it: "pixel #rrggbb".
//
//   window_background_probe #rrggbb

#include "ui/platform/qt_window_host.h"

#include <QApplication>
#include <QColor>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) {
    std::puts("no x11");
    return 3;
  }
  QWidget window;
  window.resize(200, 100);
  platform::QtWindowHost host(&window);
  host.setBackground(QColor(QString::fromLatin1(argv[1])));
  window.show();
  // The event loop never runs, so nothing of Qt's is painted: the X server
  // alone fills the mapped window. A request after the map is answered
  // after the server has done so.
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 100, 50, 1, 1, 0xffffffffu), nullptr);
  if (!image || xcb_get_image_data_length(image) < 3) {
    std::puts("no image");
    return 4;
  }
  const uint8_t* p = xcb_get_image_data(image);
  // A 24-bit visual on a little-endian server: blue, green, red.
  std::printf("pixel %s\n", qPrintable(QColor(p[2], p[1], p[0]).name()));
  free(image);
  return 0;
}
