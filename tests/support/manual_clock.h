#pragma once

// A clock for the gesture layer (and, when asked, the Debouncer and the
// IntervalTimer) that moves
// only when the test says so: `advance(ms)` runs, in time order, every timer
// that falls due.
//
//   lumo::test::ManualClock clock;   // installs itself, removes itself when it goes
//   ... press ...
//   clock.advance(500);              // a long press is now due
//
//   lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);

#include "ui/shared/gestures/gestures.h"
#include "foundation/timer.h"

#include <map>

namespace lumo::test {

class ManualClock final : public gestures::Timers {
 public:
  enum Scope { gesturesOnly, withDebouncer };
  explicit ManualClock(Scope scope = gesturesOnly) : scope_(scope) {
    gestures::setTimers(this);
    if (scope_ == withDebouncer) {
      Debouncer::setTimers(this);
      IntervalTimer::setTimers(this);
    }
  }
  ~ManualClock() override {
    gestures::setTimers(nullptr);
    if (scope_ == withDebouncer) {
      Debouncer::setTimers(nullptr);
      IntervalTimer::setTimers(nullptr);
    }
  }

  int start(int ms, std::function<void()> action) override {
    const int id = ++next_;
    due_[id] = {now_ + ms, std::move(action)};
    return id;
  }
  void cancel(int id) override { due_.erase(id); }

  void advance(int ms) {
    const qint64 until = now_ + ms;
    for (;;) {
      // The earliest timer due by `until`; timers started meanwhile count too.
      auto next = due_.end();
      for (auto it = due_.begin(); it != due_.end(); ++it)
        if (it->second.at <= until && (next == due_.end() || it->second.at < next->second.at)) next = it;
      if (next == due_.end()) break;
      now_ = next->second.at;
      auto action = std::move(next->second.action);
      due_.erase(next);
      action();
    }
    now_ = until;
  }
  qint64 now() const { return now_; }
  int pending() const { return static_cast<int>(due_.size()); }

 private:
  struct Due {
    qint64 at;
    std::function<void()> action;
  };
  Scope scope_;
  qint64 now_ = 0;
  int next_ = 0;
  std::map<int, Due> due_;
};

}  // namespace lumo::test
