#pragma once

// `PlayWave`: the playing indicator of the row or tile of the current track.
// Four bars rise and fall while the player plays and stand still where they
// are while it is paused; playing again continues from there.
//
// The motion is one process-wide clock of whole steps (`play_wave::motion()`) that
// follows `playerStatesProvider`, so every indicator on screen moves in step
// and list delegates, which have no widget per row, paint the same value with
// `play_wave::paint`.
//
// UI thread only.

#include <QObject>
#include <QRectF>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace play_wave {

inline constexpr int kWidth = 30;
inline constexpr int kHeight = 16;

// 8 -> 20 -> 8 ... over 500 ms per direction while playing, in whole
// steps: `changed` comes only when the value has moved to the next whole
// number (24 times a second), and the motion wakes only then.
class Motion : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLoopMs = 1000;
  explicit Motion(QObject* parent = nullptr);
  double value() const { return value_; }
  bool isRunning() const { return running_; }
  // Follows a playing flag: runs, or freezes where it stands.
  void follow(bool playing);
  // The whole step shown `phaseMs` into a loop, and how long after it the
  // next step is due.
  static double valueAt(double phaseMs);
  static int msToNextStep(double phaseMs);

 Q_SIGNALS:
  void changed();

 private:
  double phase() const;
  void step();

  QTimer timer_;
  QElapsedTimer clock_;
  double phaseAtStart_ = 0;  // the phase when the clock last started
  bool running_ = false;
  double value_ = 8;
};

Motion& motion();

// Draws the four bars for the value `v` in the 30 x 16 box at `box`'s
// centre, in the theme's primary colour.
void paint(QPainter& p, const QRectF& box, double v);

}  // namespace play_wave

class PlayWave : public QWidget {
  Q_OBJECT
 public:
  explicit PlayWave(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {play_wave::kWidth, play_wave::kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};
