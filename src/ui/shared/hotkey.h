#pragma once

// The player's keyboard shortcuts.
//
// `LuHotkey::init(ref)` (re)registers them: first everything registered
// before is dropped, then the six keys that work while the window has the
// keyboard focus (Space, Left, Right, Up, Down, M) and, when the setting
// "globalHotkey" is on, the same six with Control+Shift as system-wide
// hotkeys (platform/global_hotkeys.h). Called when the window shell starts
// and whenever the hotkey settings page flips the setting; calling it twice
// leaves one registration per key and scope.
//
// The in-window keys are matched against the key presses Qt delivers to
// the main window (`Registry::setWindow`) and are consumed when they match,
// so Space plays or pauses instead of pressing the focused button. They act
// only while that window is the active one and no popup is open (a dialog's
// or a completer's keys are never theirs), and while a text field has the
// focus, plain keys are the field's (Space types a space).
//
// UI thread only.

#include "foundation/state.h"

#include <QList>
#include <QString>
#include <QUuid>

class QWidget;

#include <functional>

namespace hotkey {

enum class Scope { inApp, system };

struct HotKey {
  QUuid identifier;  // a new v4 UUID for every registration
  int key = 0;       // Qt::Key
  int modifiers = 0; // Qt::KeyboardModifiers
  Scope scope = Scope::inApp;
  std::function<void()> action;
};

// The program's registrations (both scopes).
class Registry {
 public:
  static Registry& instance();
  void add(HotKey hotKey);
  // Drops every registration of both scopes (system-wide ones too).
  void unregisterAll();
  QList<HotKey> registered() const;
  int count(Scope scope) const;

  // The window the in-window keys act in (its top-level window); none
  // before it is set, and none again once it is deleted.
  void setWindow(QWidget* window);

  // Runs the in-window hotkey for a key press, if one matches; true when it ran.
  bool handleKeyPress(int key, int modifiers);

 private:
  Registry();
  QList<HotKey> hotKeys_;
};

}  // namespace hotkey

class LuHotkey {
 public:
  static void init(lumo::Ref& ref);
  // The six keys in registration order: Space, Left, Right, Up, Down, M.
  static QList<int> keys();
};
