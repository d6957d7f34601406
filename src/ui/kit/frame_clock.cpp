/*
 * Arms a single-shot timer for the next frame boundary while some object holds the clock. The
 * first hold starts it, each tick announces the frame due and re-arms from the elapsed time, and
 * releasing the last holder stops it.
 */
#include "ui/kit/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace kit {

FrameClock::FrameClock(QObject* parent) : QObject(parent) {
  clock_.start();
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &FrameClock::tick);
}

qint64 FrameClock::frameAt(double ms) { return qint64(std::floor(ms / kFrameMs)); }

int FrameClock::msToNextFrame(double ms) {
  // At 50 ms the frame is 1 and frame 2 starts at 83.33 ms, so the wait is 33.33 ms, rounded up to
  // 34.
  const double next = double(frameAt(ms) + 1) * kFrameMs;
  return std::max(1, int(std::ceil(next - ms)));
}

qint64 FrameClock::frame() const { return frameAt(double(clock_.nsecsElapsed()) / 1e6); }

void FrameClock::hold(QObject* holder) {
  if (!holder || holders_.contains(holder)) return;
  holders_.insert(holder, connect(holder, &QObject::destroyed, this, [this, holder] { release(holder); }));
  if (!timer_.isActive()) timer_.start(msToNextFrame(double(clock_.nsecsElapsed()) / 1e6));
}

void FrameClock::release(QObject* holder) {
  const auto it = holders_.find(holder);
  if (it == holders_.end()) return;
  disconnect(it.value());
  holders_.erase(it);
  if (holders_.isEmpty()) timer_.stop();
}

void FrameClock::tick() {
  Q_EMIT ticked(frame());
  // A slot may have released the last holder during the signal, so the holders are checked again
  // before re-arming.
  if (!holders_.isEmpty()) timer_.start(msToNextFrame(double(clock_.nsecsElapsed()) / 1e6));
}

FrameClock& frameClock() {
  static auto* clock = new FrameClock;
  return *clock;
}

}  // namespace kit
