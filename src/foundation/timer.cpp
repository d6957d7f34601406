#include "foundation/timer.h"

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

namespace lumo {
namespace {

class QtTimers final : public Timers {
 public:
  int start(int ms, std::function<void()> action) override {
    const int id = ++next_;
    // The entry is gone before the action runs, so the action may start or
    // cancel timers of its own.
    live_[id] = oneShot(ms, [this, id, action = std::move(action)] {
      auto it = live_.find(id);
      if (it == live_.end()) return;
      live_.erase(it);
      action();
    }, nullptr);
    return id;
  }
  void cancel(int id) override { live_.erase(id); }

 private:
  int next_ = 0;
  std::map<int, timer_detail::TimerPtr> live_;
};

}  // namespace

Timers& qtTimers() {
  static QtTimers clock;
  return clock;
}

}  // namespace lumo

Debouncer& Debouncer::instance() {
  static Debouncer debouncer;
  return debouncer;
}

lumo::Timers& Debouncer::clock() const { return clock_ ? *clock_ : lumo::qtTimers(); }

void Debouncer::schedule(int& slot, int delay, std::function<void()> action, QObject* context) {
  // Replacing the slot's timer cancels the action still pending in it.
  if (slot != 0) clock().cancel(std::exchange(slot, 0));
  int* where = &slot;
  slot = clock().start(std::max(0, delay),
                       [where, action = std::move(action), guard = QPointer<QObject>(context), guarded = context != nullptr] {
                         *where = 0;
                         if (guarded && !guard) return;
                         action();
                       });
}

void Debouncer::call(std::function<void()> action, int delay, const QString& key, QObject* context) {
  Debouncer& d = instance();
  // std::map keeps its nodes in place, so a keyed slot's address is stable.
  d.schedule(key.isEmpty() ? d.shared_ : d.keyed_[key], delay, std::move(action), context);
}

void Debouncer::cancel() {
  Debouncer& d = instance();
  if (d.shared_ != 0) d.clock().cancel(std::exchange(d.shared_, 0));
  for (auto& [key, id] : d.keyed_)
    if (id != 0) d.clock().cancel(std::exchange(id, 0));
}

void Debouncer::cancel(const QString& key) {
  Debouncer& d = instance();
  const auto found = d.keyed_.find(key);
  if (found != d.keyed_.end() && found->second != 0) d.clock().cancel(std::exchange(found->second, 0));
}

int Debouncer::pendingCount() {
  const Debouncer& d = instance();
  int n = d.shared_ != 0 ? 1 : 0;
  for (const auto& [key, id] : d.keyed_) n += id != 0 ? 1 : 0;
  return n;
}

void Debouncer::setTimers(lumo::Timers* clock) {
  cancel();
  instance().clock_ = clock;
}

IntervalTimer& IntervalTimer::instance() {
  static IntervalTimer timer;
  return timer;
}

lumo::Timers& IntervalTimer::clock() const { return clock_ ? *clock_ : lumo::qtTimers(); }

void IntervalTimer::call(std::function<void()> action, int delay, const QString& key) {
  IntervalTimer& it = instance();
  int& slot = key.isEmpty() ? it.shared_ : it.keyed_[key];
  if (slot != 0) return;
  action();
  // The slot is blocked only after the action ran; the first tick frees it.
  // std::map keeps its nodes in place, so the slot's address is stable.
  int* where = &slot;
  *where = it.clock().start(std::max(0, delay), [where] { *where = 0; });
}

void IntervalTimer::release() {
  if (shared_ != 0) clock().cancel(std::exchange(shared_, 0));
  for (auto& [key, id] : keyed_)
    if (id != 0) clock().cancel(std::exchange(id, 0));
}

void IntervalTimer::setTimers(lumo::Timers* clock) {
  instance().release();
  instance().clock_ = clock;
}

CountdownZoned::CountdownZoned(int durationMs) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { timedOut_ = true; });
  timer_.start(std::max(0, durationMs));
}
