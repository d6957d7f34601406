#pragma once

// System-wide hotkeys: a key with modifiers that reaches the program while
// another application is in front.
//
// Backends, chosen by `createGlobalHotkeys()` at run time:
// - X11 (Linux under an X server): a passive key grab on the root window
//   through xcb, once per combination of the lock modifiers (NumLock,
//   CapsLock) so the hotkey works whichever of them is on; key presses are
//   read from Qt's native event stream.
// - macOS: the Carbon hot-key call.
// - Anything else (Wayland, offscreen): registration logs that system-wide
//   hotkeys are not available and does nothing.
//
// Contract: UI thread only; `action` runs on the UI thread when the key
// goes down (a held key may repeat it, as the system repeats the key). Registering a key and modifiers that are
// already registered replaces the earlier action instead of adding a second
// binding. A key another program holds is refused: `registerHotkey` returns
// false and logs why. The object unregisters everything when destroyed.

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class GlobalHotkeys {
 public:
  virtual ~GlobalHotkeys() = default;
  // Whether this platform can have system-wide hotkeys at all.
  virtual bool isAvailable() const = 0;
  // `key` is a Qt::Key; `modifiers` Qt::KeyboardModifiers.
  virtual bool registerHotkey(int key, int modifiers, std::function<void()> action) = 0;
  virtual void unregisterHotkey(int key, int modifiers) = 0;
  virtual void unregisterAll() = 0;
  virtual int count() const = 0;
};

// The backend for the platform the program runs on.
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys();

// The program's one instance, made on first use; tests may put a fake in
// its place (null restores the real one).
GlobalHotkeys& globalHotkeys();
void setGlobalHotkeys(GlobalHotkeys* replacement);

}  // namespace platform
