#include "foundation/closing.h"

#include "foundation/log.h"
#include "foundation/state.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <list>
#include <utility>
#include <vector>

namespace lumo {
namespace {

struct Named {
  const char* what;
  Closer closer;
};

std::vector<Named>& closers() {
  static std::vector<Named> all;
  return all;
}

bool& closingFlag() {
  static bool flag = false;
  return flag;
}

// The pauses under way: each one's wake signal.
std::list<ChangeSignal*>& pauses() {
  static std::list<ChangeSignal*> all;
  return all;
}

bool endPauses() {
  // A copy: a wake resumes nothing at once (the resumption is queued), but
  // stays safe if it ever did.
  const std::list<ChangeSignal*> now = pauses();
  for (ChangeSignal* wake : now) Q_EMIT wake->changed();
  return !pauses().empty();
}

// Calls every closer (each one, even after one found work open); the names
// of those with work still open.
QStringList closeEach() {
  QStringList open;
  // By index: a closer may add another (a first use during the close).
  for (size_t i = 0; i < closers().size(); ++i) {
    const Named named = closers()[i];
    if (named.closer()) open << QString::fromLatin1(named.what);
  }
  return open;
}

}  // namespace

void addCloser(const char* what, Closer closer) { closers().push_back({what, std::move(closer)}); }

bool closing() { return closingFlag(); }

void closeAll() {
  closingFlag() = true;
  // Work on another thread (a scan's reads, a download's TLS set-up) posts
  // its completion when it ends; until then a round finds it open, and the
  // next one looks again a moment later.
  constexpr int kPatienceMs = 5000;
  const QDeadlineTimer patience(kPatienceMs);
  bool openBefore = true;
  QStringList open;
  for (;;) {
    open = closeEach();
    if (open.isEmpty() && !openBefore) return;
    if (!open.isEmpty() && openBefore && patience.hasExpired()) break;
    if (!open.isEmpty() && openBefore) QThread::msleep(1);
    openBefore = !open.isEmpty();
    QCoreApplication::sendPostedEvents();
  }
  Log::e(QStringLiteral("Still open at the end of the program: %1").arg(open.join(QStringLiteral(", "))));
}

QCoro::Task<> pause(int ms) {
  if (closing()) co_return;
  static const bool registered = [] {
    addCloser("pauses", endPauses);
    return true;
  }();
  Q_UNUSED(registered);
  ChangeSignal wake;
  pauses().push_back(&wake);
  struct Leave {
    std::list<ChangeSignal*>::iterator at;
    ~Leave() { pauses().erase(at); }
  } leave{std::prev(pauses().end())};
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &wake, &ChangeSignal::changed);
  timer.start(ms);
  co_await qCoro(&wake, &ChangeSignal::changed);
}

}  // namespace lumo
