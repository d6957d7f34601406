#include "common/utils/timer.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace timer_detail {

void Release::operator()(QTimer* timer) const {
  timer->stop();
  // After the application is gone (the process-wide slots end with the
  // statics) no loop runs a deleteLater, and no timer can still be emitting:
  // delete it now.
  if (!QCoreApplication::instance()) {
    delete timer;
    return;
  }
  timer->deleteLater();
}

TimerPtr oneShot(int delay, std::function<void()> action, QObject* context) {
  TimerPtr timer(new QTimer);
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                   [action = std::move(action), guard = QPointer<QObject>(context), guarded = context != nullptr] {
                     if (guarded && !guard) return;
                     action();
                   });
  timer->start(std::max(0, delay));
  return timer;
}

}  // namespace timer_detail

using timer_detail::oneShot;

namespace {

// The real clock: one QTimer per pending action.
class QtDebounceClock final : public DebounceClock {
 public:
  int start(int ms, std::function<void()> action) override {
    const int id = ++next_;
    timers_[id] = oneShot(ms, [this, id, action = std::move(action)] {
      // Released with deleteLater: the action may start a new timer while
      // this one is still emitting.
      timers_.erase(id);
      action();
    }, nullptr);
    return id;
  }
  void cancel(int id) override { timers_.erase(id); }

 private:
  int next_ = 0;
  std::map<int, timer_detail::TimerPtr> timers_;
};

DebounceClock*& installedClock() {
  static DebounceClock* clock = nullptr;
  return clock;
}

}  // namespace

Debouncer& Debouncer::instance() {
  static Debouncer debouncer;
  return debouncer;
}

DebounceClock& Debouncer::clock() {
  static QtDebounceClock qtClock;
  DebounceClock* c = installedClock();
  return c ? *c : qtClock;
}

void Debouncer::setClock(DebounceClock* next) {
  cancel();
  installedClock() = next;
}

int Debouncer::schedule(int& slot, std::function<void()> action, int delay, QObject* context) {
  // Replacing the slot's timer cancels the action still pending in it.
  if (slot) clock().cancel(slot);
  const int id = clock().start(std::max(0, delay), [this, &slot, action = std::move(action),
                                                   guard = QPointer<QObject>(context), guarded = context != nullptr] {
    // The slot is free before the action runs, so the action may fill it again.
    slot = 0;
    if (guarded && !guard) return;
    action();
  });
  slot = id;
  return id;
}

void Debouncer::call(std::function<void()> action, int delay, const QString& key, QObject* context) {
  Debouncer& d = instance();
  d.schedule(key.isEmpty() ? d.shared_ : d.keyed_[key], std::move(action), delay, context);
}

void Debouncer::cancel() {
  Debouncer& d = instance();
  for (auto& [key, id] : d.keyed_)
    if (id) clock().cancel(id);
  d.keyed_.clear();
  if (d.shared_) clock().cancel(std::exchange(d.shared_, 0));
}

int Debouncer::pendingCount() {
  const Debouncer& d = instance();
  int n = d.shared_ ? 1 : 0;
  for (const auto& [key, id] : d.keyed_) n += id ? 1 : 0;
  return n;
}

IntervalTimer& IntervalTimer::instance() {
  static IntervalTimer timer;
  return timer;
}

void IntervalTimer::call(std::function<void()> action, int delay, const QString& key) {
  IntervalTimer& it = instance();
  if (key.isEmpty()) {
    if (it.shared_ && it.shared_->isActive()) return;
  } else {
    const auto found = it.keyed_.find(key);
    if (found != it.keyed_.end() && found->second->isActive()) return;
  }
  action();
  // The slot is blocked only after the action ran; the first tick frees it.
  if (key.isEmpty()) {
    it.shared_ = oneShot(delay, [] { instance().shared_.reset(); }, nullptr);
  } else {
    it.keyed_[key] = oneShot(delay, [key] { instance().keyed_.erase(key); }, nullptr);
  }
}

CountdownZoned::CountdownZoned(int durationMs) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { timedOut_ = true; });
  timer_.start(std::max(0, durationMs));
}
