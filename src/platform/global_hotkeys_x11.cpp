// The X11 backend of global_hotkeys.h: passive grabs on the root window.
//
// X matches a grab against the exact modifier state, so NumLock or
// CapsLock being on would defeat a plain grab: each hotkey is grabbed four
// times, with neither, either and both lock bits, and the lock bits are
// masked off again when a press comes in. The grabs are made on Qt's own
// connection, so their key presses arrive in Qt's event stream, where a
// native event filter picks them out before Qt sees them.

#include "platform/global_hotkeys_backends.h"

#include "foundation/log.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <map>
#include <vector>

namespace platform::backends {

namespace {

// The keysyms of the keys hotkeys use (X11/keysymdef.h values).
xcb_keysym_t keysymFor(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<xcb_keysym_t>('a' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<xcb_keysym_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0xffbe + static_cast<xcb_keysym_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Space: return 0x0020;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    default: return 0;
  }
}

uint16_t modMask(int modifiers) {
  uint16_t m = 0;
  if (modifiers & Qt::ShiftModifier) m |= XCB_MOD_MASK_SHIFT;
  if (modifiers & Qt::ControlModifier) m |= XCB_MOD_MASK_CONTROL;
  if (modifiers & Qt::AltModifier) m |= XCB_MOD_MASK_1;
  if (modifiers & Qt::MetaModifier) m |= XCB_MOD_MASK_4;
  return m;
}

constexpr uint16_t kLockBits[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

class X11GlobalHotkeys final : public GlobalHotkeys, private QAbstractNativeEventFilter {
 public:
  X11GlobalHotkeys(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root), symbols_(xcb_key_symbols_alloc(c)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~X11GlobalHotkeys() override {
    unregisterAll();
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_key_symbols_free(symbols_);
  }

  bool isAvailable() const override { return true; }

  bool registerHotkey(int key, int modifiers, std::function<void()> action) override {
    const Combo combo{key, modifiers};
    if (auto it = bindings_.find(combo); it != bindings_.end()) {
      // Already grabbed: the new action takes the old one's place.
      it->second.action = std::move(action);
      return true;
    }
    const xcb_keysym_t sym = keysymFor(key);
    if (!sym) {
      Log::e(QStringLiteral("hotkeys: no X11 key for Qt key 0x%1").arg(key, 0, 16));
      return false;
    }
    Binding b;
    b.mods = modMask(modifiers);
    b.action = std::move(action);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
    for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k) b.keycodes.push_back(*k);
    free(codes);
    if (b.keycodes.empty()) {
      Log::e(QStringLiteral("hotkeys: the keyboard has no key for keysym 0x%1").arg(sym, 0, 16));
      return false;
    }
    // All the grabs go out first and their answers are read after: one
    // round trip to the X server per hotkey rather than one per grab.
    struct Grab {
      xcb_void_cookie_t cookie;
      xcb_keycode_t code;
      uint16_t mods;
    };
    std::vector<Grab> grabs;
    for (xcb_keycode_t code : b.keycodes) {
      for (uint16_t lock : kLockBits) {
        // owner_events off: the press is reported to the root window even
        // while one of our own windows has the focus.
        const uint16_t mods = b.mods | lock;
        grabs.push_back({xcb_grab_key_checked(c_, 0, root_, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                         code, mods});
      }
    }
    bool refused = false;
    for (const Grab& g : grabs) {
      xcb_generic_error_t* error = xcb_request_check(c_, g.cookie);
      if (!error) continue;
      if (!refused)
        Log::e(QStringLiteral("hotkeys: the X server refused key %1 with modifiers 0x%2 (error %3; another "
                              "program holds it?)")
                   .arg(g.code)
                   .arg(g.mods, 0, 16)
                   .arg(error->error_code));
      free(error);
      refused = true;
    }
    if (refused) {
      ungrab(b);
      xcb_flush(c_);
      return false;
    }
    xcb_flush(c_);
    bindings_.emplace(combo, std::move(b));
    return true;
  }

  void unregisterHotkey(int key, int modifiers) override {
    auto it = bindings_.find(Combo{key, modifiers});
    if (it == bindings_.end()) return;
    ungrab(it->second);
    bindings_.erase(it);
    xcb_flush(c_);
  }

  void unregisterAll() override {
    if (bindings_.empty()) return;  // also: no X calls once the connection is gone
    for (auto& [combo, b] : bindings_) ungrab(b);
    bindings_.clear();
    xcb_flush(c_);
  }

  int count() const override { return static_cast<int>(bindings_.size()); }

 private:
  struct Combo {
    int key, modifiers;
    bool operator<(const Combo& o) const { return std::tie(key, modifiers) < std::tie(o.key, o.modifiers); }
  };
  struct Binding {
    uint16_t mods = 0;
    std::vector<xcb_keycode_t> keycodes;
    std::function<void()> action;
  };

  void ungrab(const Binding& b) {
    for (xcb_keycode_t code : b.keycodes)
      for (uint16_t lock : kLockBits) xcb_ungrab_key(c_, code, root_, b.mods | lock);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
    const uint16_t mods = key->state & kRelevant;
    for (auto& [combo, b] : bindings_) {
      if (b.mods != mods) continue;
      for (xcb_keycode_t code : b.keycodes) {
        if (code != key->detail) continue;
        auto action = b.action;  // the action may re-register and replace it
        if (action) action();
        return true;
      }
    }
    return false;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_key_symbols_t* symbols_;
  std::map<Combo, Binding> bindings_;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> createX11() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return nullptr;
  xcb_connection_t* c = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return nullptr;
  return std::make_unique<X11GlobalHotkeys>(c, screen->root);
}

}  // namespace platform::backends
