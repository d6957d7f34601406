/*
 * Talks to the X server over Qt's own xcb connection. For the background, a QColor is converted to
 * a pixel value laid out as the window's visual demands, then set as a window attribute. For the
 * task bar, a client message goes to the root window, where the window manager picks it up. Both
 * start from x11Connection(), which gives null off X11, and both flush, because xcb otherwise
 * holds requests in its buffer.
 */
#include "ui/platform/x11_window_state.h"

#include "foundation/log.h"

#include <QColor>
#include <QGuiApplication>
#include <QWidget>

#if defined(LUMO_HAVE_XCB)
#include <xcb/xcb.h>

#include <optional>
#endif

namespace x11_state {

namespace {
#if defined(LUMO_HAVE_XCB)
// Turns a name into the server's number for it, creating the atom if the server has none (the 0
// argument). It waits for the reply, one round trip per call, and gives XCB_ATOM_NONE when there
// is none.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  free(reply);
  return a;
}

xcb_connection_t* x11Connection() {
  // Other platforms may answer the X11 interface without a connection.
  auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Where a channel's mask lies, e.g. 0xff00 -> shift 8, 8 bits.
void maskShape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // An empty mask has no set bit, so the loop below would never end.
  if (!mask) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++*bits;
  }
}

// Scales an 8-bit value to the width of its mask, rounding to nearest, and moves it into place.
// For value 128 and mask 0xf800 the shift is 11 and top is 31: (128 * 31 + 127) / 255 = 16, and 16
// << 11 = 0x8000.
uint32_t channel(int value, uint32_t mask) {
  int shift = 0;
  int bits = 0;
  maskShape(mask, &shift, &bits);
  if (!bits) return 0;
  const uint32_t top = (1u << bits) - 1;
  return ((static_cast<uint32_t>(value) * top + 127) / 255) << shift & mask;
}

// The colour masks of a window's visual (true colour only), asked of the
// server once per window: the theme's steps set the background again and
// again.
struct VisualMasks {
  uint32_t red = 0, green = 0, blue = 0;
  bool deep = false;  // 32 bits: alpha in the bits the colour masks leave
};

std::optional<VisualMasks> masksOf(xcb_connection_t* c, xcb_window_t window) {
  static xcb_window_t known = XCB_NONE;
  static std::optional<VisualMasks> masks;
  // Holds the answer for the latest window only. "Not true colour" is remembered too, as an empty
  // optional, whereas a failed query returns before `known` is set and is asked again next time.
  if (window == known) return masks;
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!attributes) return std::nullopt;
  const xcb_visualid_t visual = attributes->visual;
  free(attributes);
  known = window;
  masks.reset();
  // The window's attributes name the visual only by id; its masks and depth stand in the
  // connection's setup data, so this search costs no further round trip.
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem; xcb_screen_next(&screens)) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
        const xcb_visualtype_t* v = visuals.data;
        if (v->visual_id != visual) continue;
        if (v->_class == XCB_VISUAL_CLASS_TRUE_COLOR || v->_class == XCB_VISUAL_CLASS_DIRECT_COLOR)
          masks = VisualMasks{v->red_mask, v->green_mask, v->blue_mask, depths.data->depth == 32};
        return masks;
      }
    }
  }
  return masks;
}

// The pixel value of `colour` in the window's visual; nothing when the
// visual is not true colour.
std::optional<uint32_t> pixelFor(xcb_connection_t* c, xcb_window_t window, const QColor& colour) {
  const std::optional<VisualMasks> m = masksOf(c, window);
  if (!m) return std::nullopt;
  uint32_t pixel = channel(colour.red(), m->red) | channel(colour.green(), m->green) | channel(colour.blue(), m->blue);
  // Fills the bits no colour uses, which makes the pixel opaque. With masks 0xff0000, 0xff00 and
  // 0xff that adds 0xff000000; the alpha of `colour` itself is not used.
  if (m->deep) pixel |= ~(m->red | m->green | m->blue);
  return pixel;
}
#endif
}  // namespace

void setBackground(QWidget* window, const QColor& colour) {
#if defined(LUMO_HAVE_XCB)
  xcb_connection_t* c = x11Connection();
  if (!c || !window || !window->isWindow()) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (const std::optional<uint32_t> pixel = pixelFor(c, id, colour)) {
    // Changing the attribute repaints nothing; the server uses the new pixel the next time it
    // clears or uncovers an area.
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &*pixel);
    xcb_flush(c);
  }
#else
  (void)window;
  (void)colour;
#endif
}

void setSkipTaskbar(QWidget* window, bool skip) {
#if defined(LUMO_HAVE_XCB)
  xcb_connection_t* c = x11Connection();
  if (c && window && window->windowHandle()) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Zeroed first, so data32[2] stays 0: no second state is being changed.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = state;
    ev.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    ev.data.data32[1] = skipTaskbar;
    ev.data.data32[3] = 1;  // a normal application asks
    // The window manager selects these events on the root window, which is why the message goes
    // there and names the window inside it.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    return;
  }
#endif
  static bool told = false;
  if (!told) {
    told = true;
    Log::d(QStringLiteral("window: no task bar control on this platform; skip-taskbar is ignored (%1)").arg(skip));
  }
}

}  // namespace x11_state
