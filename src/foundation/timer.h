#pragma once

// Short local timers of the screens.
//
// - `Debouncer::call(action, delay, key)`: runs `action` once, `delay` ms
//   after the last call of its slot; a newer call in the same slot cancels the
//   pending one. Calls without a key (empty key) share ONE slot across the
//   whole program: an unkeyed call from one screen cancels the unkeyed action
//   another screen scheduled. `Debouncer::cancel()` drops every pending action.
// - `IntervalTimer::call(action, delay, key)`: a throttle. Runs `action` at
//   once unless its slot ran one less than `delay` ms ago; calls while the slot
//   is blocked are dropped (no trailing run).
// - `Debouncer::cancel(key)` drops the action pending in one keyed slot (a
//   pointer coming back into a card cancels the card's pending close).
// - `CountdownZoned(duration)`: `timedOut()` turns true once `duration` has
//   passed since construction.
//
// UI thread only. Give a `context` when the action touches an object that may
// be destroyed before the timer fires: the action is then skipped. Both
// instances live for the whole process.
//
// Time: the Debouncer's delays and the IntervalTimer's blocked spans run on
// a `lumo::Timers` clock, QTimer unless a test installs a manual one with
// `Debouncer::setTimers` / `IntervalTimer::setTimers` (the gesture layer
// takes the same kind of clock, gestures::setTimers).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace lumo {

// One-shot timers by id. `start` returns a non-zero id; `cancel` of an id
// that ran or was cancelled already does nothing.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual int start(int ms, std::function<void()> action) = 0;
  virtual void cancel(int id) = 0;
};

// The QTimer clock.
Timers& qtTimers();

}  // namespace lumo

namespace timer_detail {
// Timers are released with deleteLater: an action may re-schedule its own
// slot while its timer is still emitting.
struct Release {
  void operator()(QTimer* timer) const;
};
using TimerPtr = std::unique_ptr<QTimer, Release>;
TimerPtr oneShot(int delay, std::function<void()> action, QObject* context);
}  // namespace timer_detail

class Debouncer {
 public:
  static void call(std::function<void()> action, int delay = 100, const QString& key = {},
                   QObject* context = nullptr);
  static void cancel();
  // Drops the action pending in the slot of `key` (a non-empty key).
  static void cancel(const QString& key);

  // How many actions are pending (tests).
  static int pendingCount();

  // The clock of the delays; null restores QTimer. Pending actions are
  // dropped on a change. The clock must outlive its use.
  static void setTimers(lumo::Timers* clock);

 private:
  Debouncer() = default;
  static Debouncer& instance();
  lumo::Timers& clock() const;
  // Runs `action` in `delay` ms in `slot`, replacing what the slot held.
  void schedule(int& slot, int delay, std::function<void()> action, QObject* context);

  lumo::Timers* clock_ = nullptr;
  int shared_ = 0;
  std::map<QString, int> keyed_;
};

class IntervalTimer {
 public:
  // The action runs synchronously inside `call`, before the slot is blocked.
  static void call(std::function<void()> action, int delay = 100, const QString& key = {});

  // The clock of the blocked spans; null restores QTimer. Every slot is
  // freed on a change. The clock must outlive its use.
  static void setTimers(lumo::Timers* clock);

 private:
  IntervalTimer() = default;
  static IntervalTimer& instance();
  lumo::Timers& clock() const;
  void release();

  lumo::Timers* clock_ = nullptr;
  // A slot is blocked while it holds a timer id.
  int shared_ = 0;
  std::map<QString, int> keyed_;
};

class CountdownZoned {
 public:
  explicit CountdownZoned(int durationMs);
  bool timedOut() const { return timedOut_; }

 private:
  bool timedOut_ = false;
  QTimer timer_;
};
