#pragma once

// A clock for Qt's animations that moves only when the test says so, so a
// test can stop an animation part-way however busy the machine is. It drives
// every animation started while it is installed:
//
//   lumo::test::ManualAnimationClock clock;   // installs itself, uninstalls when it goes
//   ... start the animation ...
//   clock.advanceBy(60);                      // 60 ms of it have passed

#include <QAnimationDriver>
#include <QCoreApplication>

namespace lumo::test {

class ManualAnimationClock : public QAnimationDriver {
 public:
  ManualAnimationClock() { install(); }
  ~ManualAnimationClock() override { uninstall(); }

  qint64 elapsed() const override { return now_; }
  void advanceTo(qint64 ms) {
    QCoreApplication::processEvents();  // animations start their timers through queued calls
    now_ = ms;
    advance();
    QCoreApplication::processEvents();
  }
  void advanceBy(qint64 ms) { advanceTo(now_ + ms); }

 private:
  qint64 now_ = 0;
};

}  // namespace lumo::test
