#include "ui/shared/hotkey.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/global_hotkeys.h"
#include "playback/play_service.h"
#include "playback/volume.h"

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace hotkey {

namespace {

constexpr int kRelevantModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Whether `target` takes text: plain keys are its own then.
bool takesText(QObject* target) {
  if (!target) return false;
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QCoreApplication::sendEvent(target, &query);
  return query.value(Qt::ImEnabled).toBool();
}

QPointer<QWidget>& mainWindow() {
  static QPointer<QWidget> window;
  return window;
}

// The keys belong to the main window alone: a dialog, or a popup over any
// window (a completer's list is one, and forwards its keys to its field),
// is typing somewhere else.
bool mainWindowHasTheKeys() {
  const QWidget* main = mainWindow();
  return main && !QApplication::activePopupWidget() && QApplication::activeWindow() == main->window();
}

// Sees every key press Qt delivers: a real one first reaches the window
// and then its focused widget and that widget's parents while they ignore
// it; one sent to a widget directly starts there. A press that matches is
// consumed at its first stop, so no hotkey runs twice for one press.
class KeyInput final : public QObject {
 public:
  static void ensure() { [[maybe_unused]] static auto* input = new KeyInput; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    if (e->isAutoRepeat()) return false;
    if (!mainWindowHasTheKeys()) return false;
    const int mods = int(e->modifiers()) & kRelevantModifiers;
    QObject* target = watched->isWindowType() ? QApplication::focusObject() : watched;
    if (mods == 0 && (takesText(target) || takesText(QApplication::focusWidget()))) return false;
    return Registry::instance().handleKeyPress(e->key(), mods);
  }

 private:
  KeyInput() { qApp->installEventFilter(this); }
};

}  // namespace

Registry& Registry::instance() {
  static Registry registry;
  return registry;
}

Registry::Registry() = default;

void Registry::setWindow(QWidget* window) { mainWindow() = window; }

void Registry::add(HotKey hotKey) {
  // One registration per key, modifiers and scope: a second one replaces the first.
  hotKeys_.removeIf([&](const HotKey& h) {
    return h.key == hotKey.key && h.modifiers == hotKey.modifiers && h.scope == hotKey.scope;
  });
  if (hotKey.scope == Scope::system) {
    auto action = hotKey.action;
    if (!platform::globalHotkeys().registerHotkey(hotKey.key, hotKey.modifiers, action)) return;
  } else {
    KeyInput::ensure();
  }
  hotKeys_.append(std::move(hotKey));
}

void Registry::unregisterAll() {
  if (count(Scope::system) > 0) platform::globalHotkeys().unregisterAll();
  hotKeys_.clear();
}

QList<HotKey> Registry::registered() const { return hotKeys_; }

int Registry::count(Scope scope) const {
  return static_cast<int>(std::count_if(hotKeys_.begin(), hotKeys_.end(), [scope](const HotKey& h) { return h.scope == scope; }));
}

bool Registry::handleKeyPress(int key, int modifiers) {
  for (const HotKey& h : hotKeys_) {
    if (h.scope != Scope::inApp || h.key != key || h.modifiers != modifiers) continue;
    auto action = h.action;  // the action may call init and replace the list
    if (action) action();
    return true;
  }
  return false;
}

}  // namespace hotkey

QList<int> LuHotkey::keys() {
  return {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_M};
}

void LuHotkey::init(lumo::Ref&) {
  using hotkey::Scope;
  auto& registry = hotkey::Registry::instance();
  registry.unregisterAll();

  // Providers live for the whole process (there is one scope), so the
  // actions look the volume notifier up when they run.
  const QList<std::function<void()>> actions{
      [] { play_service::playOrPause(); },
      [] { play_service::previous(); },
      [] { play_service::next(); },
      [] { lumo::volumeProvider().notifier().setVolume(true); },
      [] { lumo::volumeProvider().notifier().setVolume(false); },
      [] { lumo::volumeProvider().notifier().toggleMute(); },
  };
  const QList<int> keys = LuHotkey::keys();
  for (int i = 0; i < keys.size(); ++i)
    registry.add({QUuid::createUuid(), keys[i], 0, Scope::inApp, actions[i]});
  if (sGlobalHotkey().get()) {
    const int mods = Qt::ControlModifier | Qt::ShiftModifier;
    for (int i = 0; i < keys.size(); ++i)
      registry.add({QUuid::createUuid(), keys[i], mods, Scope::system, actions[i]});
  }
  Log::d(QStringLiteral("hotkeys: %1 in the window, %2 system-wide")
             .arg(registry.count(Scope::inApp))
             .arg(registry.count(Scope::system)));
}
