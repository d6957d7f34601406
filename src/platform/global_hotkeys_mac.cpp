// The macOS backend of global_hotkeys.h: Carbon's RegisterEventHotKey, the
// one system call for hotkeys that needs no accessibility permission.
// Hot-key events arrive through the application event target on the main
// thread, which is Qt's UI thread.

#if defined(__APPLE__)

#include "platform/global_hotkeys_backends.h"

#include "foundation/log.h"

#include <Carbon/Carbon.h>

#include <map>

namespace platform::backends {

namespace {

// Only the keys listed here can be registered. UINT32_MAX marks an unknown key because 0 is a real
// virtual key code.
UInt32 virtualKeyFor(int key) {
  switch (key) {
    case Qt::Key_Space: return kVK_Space;
    case Qt::Key_Left: return kVK_LeftArrow;
    case Qt::Key_Right: return kVK_RightArrow;
    case Qt::Key_Up: return kVK_UpArrow;
    case Qt::Key_Down: return kVK_DownArrow;
    case Qt::Key_M: return kVK_ANSI_M;
    default: return UINT32_MAX;
  }
}

// Each flag is translated on its own: Qt's Control with Shift gives cmdKey | shiftKey. Flags not
// tested here are dropped silently.
UInt32 carbonModifiers(int modifiers) {
  UInt32 m = 0;
  // Qt swaps Control and Command on macOS: Qt's ControlModifier is Command.
  if (modifiers & Qt::ControlModifier) m |= cmdKey;
  if (modifiers & Qt::MetaModifier) m |= controlKey;
  if (modifiers & Qt::ShiftModifier) m |= shiftKey;
  if (modifiers & Qt::AltModifier) m |= optionKey;
  return m;
}

// Two maps are kept in step: byCombo_ leads from a key and its modifiers to an id, and bindings_
// holds the system reference and action under that id. A press event carries the id, so handle
// needs only bindings_.
class CarbonGlobalHotkeys final : public GlobalHotkeys {
 public:
  CarbonGlobalHotkeys() {
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    // The handler keeps a raw pointer to this object, so the destructor has to remove it.
    InstallApplicationEventHandler(&CarbonGlobalHotkeys::handle, 1, &pressed, this, &handler_);
  }
  ~CarbonGlobalHotkeys() override {
    unregisterAll();
    if (handler_) RemoveEventHandler(handler_);
  }

  bool isAvailable() const override { return true; }

  bool registerHotkey(int key, int modifiers, std::function<void()> action) override {
    const auto combo = std::make_pair(key, modifiers);
    if (auto it = byCombo_.find(combo); it != byCombo_.end()) {
      // Only the action is swapped; the system registration and its id stay as they are.
      bindings_[it->second].action = std::move(action);
      return true;
    }
    const UInt32 vk = virtualKeyFor(key);
    if (vk == UINT32_MAX) {
      Log::e(QStringLiteral("hotkeys: no macOS key for Qt key 0x%1").arg(key, 0, 16));
      return false;
    }
    // Ids count up from 1 and are not handed back after a removal or a refusal, so a late event
    // for a removed hotkey does not reach a newer one.
    const UInt32 id = ++nextId_;
    EventHotKeyRef ref = nullptr;
    const EventHotKeyID hotKeyId{'LuMo', id};
    const OSStatus status =
        RegisterEventHotKey(vk, carbonModifiers(modifiers), hotKeyId, GetApplicationEventTarget(), 0, &ref);
    if (status != noErr) {
      Log::e(QStringLiteral("hotkeys: RegisterEventHotKey failed (%1)").arg(status));
      return false;
    }
    // Both maps are written only once the system has accepted the key, so a refusal leaves no
    // entry behind.
    bindings_[id] = {ref, combo, std::move(action)};
    byCombo_[combo] = id;
    return true;
  }

  void unregisterHotkey(int key, int modifiers) override {
    auto it = byCombo_.find(std::make_pair(key, modifiers));
    if (it == byCombo_.end()) return;
    UnregisterEventHotKey(bindings_[it->second].ref);
    // This goes before the byCombo_ erase, which invalidates the iterator that supplies the id.
    bindings_.erase(it->second);
    byCombo_.erase(it);
  }

  void unregisterAll() override {
    for (auto& [id, b] : bindings_) UnregisterEventHotKey(b.ref);
    bindings_.clear();
    byCombo_.clear();
  }

  int count() const override { return static_cast<int>(bindings_.size()); }

 private:
  struct Binding {
    EventHotKeyRef ref = nullptr;
    std::pair<int, int> combo;
    std::function<void()> action;
  };

  static OSStatus handle(EventHandlerCallRef, EventRef event, void* self) {
    EventHotKeyID hotKeyId{};
    GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof(hotKeyId), nullptr, &hotKeyId);
    auto* me = static_cast<CarbonGlobalHotkeys*>(self);
    auto it = me->bindings_.find(hotKeyId.id);
    // An id without a binding is passed on as unhandled.
    if (it == me->bindings_.end()) return eventNotHandledErr;
    // Runs a copy: the action may unregister or replace its own hotkey, which would otherwise
    // destroy the function while it is running.
    auto action = it->second.action;
    if (action) action();
    return noErr;
  }

  EventHandlerRef handler_ = nullptr;
  UInt32 nextId_ = 0;
  std::map<UInt32, Binding> bindings_;
  std::map<std::pair<int, int>, UInt32> byCombo_;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> createCarbon() { return std::make_unique<CarbonGlobalHotkeys>(); }

}  // namespace platform::backends

#endif  // __APPLE__
