/*
 * Loads libmpv once per process and publishes a table of its functions through an atomic pointer.
 * The worker started by preload and direct callers of api() share one once-flag, so whichever
 * comes first does the loading and the other waits. A mutex guards the callbacks waiting for the
 * end of that loading.
 */
#include "platform/mpv_library.h"

#include <QLibrary>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/log.h"

namespace mpv_library {
namespace {

std::once_flag gOnce;
Api gApi;
std::atomic<const Api*> gResult{nullptr};
// Set once the library is loaded, so it can be true while api() returns null because a function is
// missing.
std::atomic<bool> gOpen{false};

void open() {
  // Never unloaded (see the header), so the QLibrary object may go.
  QLibrary lib(QStringLiteral("mpv"), 2);
  // Binds all symbols during load, so an unresolved one fails here rather than at some later call.
  lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!lib.load()) {
    Log::e(QStringLiteral("audio engine: cannot open libmpv: %1").arg(lib.errorString()));
    return;
  }
  gOpen = true;
  Api api;
  QString missing;
// Expands once per listed function: `create` looks up "mpv_create". Missing names are collected so
// that one log line shows them all.
#define LUMO_MPV_RESOLVE(name)                                                        \
  api.name = reinterpret_cast<decltype(api.name)>(lib.resolve("mpv_" #name));         \
  if (!api.name) missing += QStringLiteral(" mpv_" #name);
  LUMO_MPV_FUNCTIONS(LUMO_MPV_RESOLVE)
#undef LUMO_MPV_RESOLVE
  if (!missing.isEmpty()) {
    Log::e(QStringLiteral("audio engine: libmpv lacks%1").arg(missing));
    return;
  }
  // The table is filled before the pointer is stored, so a thread that sees the pointer sees a
  // complete table.
  gApi = api;
  gResult = &gApi;
}

struct Waiter {
  QPointer<QObject> context;
  std::function<void()> done;
};
std::mutex gWaitMutex;
bool gOpened = false;  // the opening has ended, well or not
std::vector<Waiter> gWaiters;

// Queued, so `done` never runs under gWaitMutex, which both callers hold. A context destroyed by
// now drops the callback.
void tell(const Waiter& w) {
  if (w.context) QMetaObject::invokeMethod(w.context.data(), w.done, Qt::QueuedConnection);
}

}  // namespace

void preload(QObject* context, std::function<void()> done) {
  if (context && done) {
    // Checking gOpened and joining the list under one lock means the worker cannot drain the list
    // in between and leave this callback behind.
    std::lock_guard lock(gWaitMutex);
    if (gOpened) tell({context, std::move(done)});
    else gWaiters.push_back({context, std::move(done)});
  }
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  QThreadPool::globalInstance()->start([] {
    std::call_once(gOnce, open);
    std::lock_guard lock(gWaitMutex);
    gOpened = true;
    for (const auto& w : gWaiters) tell(w);
    gWaiters.clear();
  });
}

const Api* api() {
  // A failed opening also counts as done, so it is not tried again.
  std::call_once(gOnce, open);
  return gResult.load();
}

bool isOpen() { return gOpen.load(); }

QStringList lockDown(const Api& api, mpv_handle* handle, const QString& who) {
  static constexpr std::pair<const char*, const char*> kOptions[] = {
      {"config", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"osc", "no"},
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"terminal", "no"},
      {"resume-playback", "no"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"cover-art-auto", "no"},
      {"load-unsafe-playlists", "no"},
      {"tls-verify", "yes"},
  };
  QStringList refused;
  for (const auto& [name, value] : kOptions) {
    // libmpv reports errors as negative values. A refused option is recorded and the remaining
    // ones are still set.
    if (api.set_option_string(handle, name, value) >= 0) continue;
    refused << QString::fromLatin1(name);
    Log::e(QStringLiteral("%1: option %2 refused").arg(who, QLatin1String(name)));
  }
  return refused;
}

}  // namespace mpv_library
