#pragma once

// `kit::frameClock()`: one process-wide clock at the rate the eye follows
// motion (24 frames a second), for everything on screen that moves by
// itself: the playing indicator's bars, a sung line's word fill, the dots
// of a lyric's gap. Everything that follows it changes in the same turn of
// the event loop, so the window paints and flushes once a frame for all of
// them rather than once for each of their own timers.
//
// Frames are numbered from the clock's creation: frame n is due
// n * kFrameMs after it, and a tick reports the number of the frame that is
// due, so a late wake-up skips frames instead of stretching time. The clock
// sleeps while nothing holds it; a holder that is destroyed lets go.
//
// UI thread only.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

namespace kit {

class FrameClock : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFramesPerSecond = 24;
  static constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

  explicit FrameClock(QObject* parent = nullptr);

  // The frame due at `ms` after the clock's start, and the wait from `ms`
  // to the start of the next one (at least 1 ms, rounded up so the frame
  // has come when the wait is over).
  static qint64 frameAt(double ms);
  static int msToNextFrame(double ms);

  // The frame due now.
  qint64 frame() const;
  // Runs while at least one holder holds it.
  void hold(QObject* holder);
  void release(QObject* holder);
  bool isRunning() const { return timer_.isActive(); }

 Q_SIGNALS:
  void ticked(qint64 frame);

 private:
  void tick();

  QElapsedTimer clock_;
  QTimer timer_;
  QHash<QObject*, QMetaObject::Connection> holders_;
};

FrameClock& frameClock();

}  // namespace kit
