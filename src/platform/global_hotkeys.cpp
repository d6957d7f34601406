/*
 * Picks a hotkey backend at run time and hands out one shared instance. createGlobalHotkeys tries
 * the compiled-in backends and falls back to an object that refuses every registration, so its
 * result is never null. globalHotkeys returns the replacement while one is set, else the real
 * instance.
 */
#include "platform/global_hotkeys.h"

#include "platform/global_hotkeys_backends.h"

#include "foundation/log.h"

#include <QGuiApplication>

namespace platform {

namespace {

// Where no backend applies: every registration is a logged no-op.
class NoGlobalHotkeys final : public GlobalHotkeys {
 public:
  explicit NoGlobalHotkeys(QString why) : why_(std::move(why)) {}
  bool isAvailable() const override { return false; }
  bool registerHotkey(int, int, std::function<void()>) override {
    // Logs the reason once per object, however many registrations are refused.
    if (!told_) {
      told_ = true;
      Log::d(QStringLiteral("hotkeys: system-wide hotkeys are not available here (%1)").arg(why_));
    }
    return false;
  }
  void unregisterHotkey(int, int) override {}
  void unregisterAll() override {}
  int count() const override { return 0; }

 private:
  QString why_;
  bool told_ = false;
};

GlobalHotkeys*& replacementSlot() {
  static GlobalHotkeys* r = nullptr;
  return r;
}

}  // namespace

std::unique_ptr<GlobalHotkeys> createGlobalHotkeys() {
  const QString platformName = QGuiApplication::platformName();
#if defined(__APPLE__)
  if (auto mac = backends::createCarbon()) return mac;
#endif
#if defined(LUMO_HAVE_XCB)
  if (platformName == QLatin1String("xcb"))
    if (auto x11 = backends::createX11()) return x11;
#endif
  return std::make_unique<NoGlobalHotkeys>(platformName.isEmpty() ? QStringLiteral("no display") : platformName);
}

GlobalHotkeys& globalHotkeys() {
  if (replacementSlot()) return *replacementSlot();
  // Built on the first call without a replacement, so a fake set beforehand keeps the real backend
  // from being created.
  static std::unique_ptr<GlobalHotkeys> real = createGlobalHotkeys();
  return *real;
}

// The pointer is not owned: the replacement must outlive its use here.
void setGlobalHotkeys(GlobalHotkeys* replacement) { replacementSlot() = replacement; }

}  // namespace platform
