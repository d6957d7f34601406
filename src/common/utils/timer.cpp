#include "common/utils/timer.h"

#include <QCoreApplication>

#include <algorithm>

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

Debouncer& Debouncer::instance() {
  static Debouncer debouncer;
  return debouncer;
}

void Debouncer::call(std::function<void()> action, int delay, const QString& key, QObject* context) {
  Debouncer& d = instance();
  // Replacing the slot's timer cancels the action still pending in it.
  if (key.isEmpty()) {
    d.shared_ = oneShot(delay, std::move(action), context);
  } else {
    d.keyed_[key] = oneShot(delay, std::move(action), context);
  }
}

void Debouncer::cancel() {
  Debouncer& d = instance();
  d.keyed_.clear();
  if (d.shared_) d.shared_->stop();
}

int Debouncer::pendingCount() {
  const Debouncer& d = instance();
  int n = d.shared_ && d.shared_->isActive() ? 1 : 0;
  for (const auto& [key, t] : d.keyed_) n += t->isActive() ? 1 : 0;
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
