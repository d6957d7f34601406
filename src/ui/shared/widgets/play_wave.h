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
#include <QWidget>

class QPainter;

namespace play_wave {

inline constexpr int kWidth = 30;
inline constexpr int kHeight = 16;

// 8 -> 20 -> 8 ... over 500 ms per direction while playing, in whole
// steps: one step a frame of the eye's clock (`kit::frameClock()`, 24 a
// second, as many as the loop has steps), so the bars move in the same
// frames as everything else that moves; `changed` comes only when the value
// has moved.
class Motion : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLoopMs = 1000;
  explicit Motion(QObject* parent = nullptr);
  double value() const { return value_; }
  bool isRunning() const { return running_; }
  // Follows a playing flag: runs, or freezes where it stands.
  void follow(bool playing);
  // The whole step shown `phaseMs` into a loop.
  static double valueAt(double phaseMs);
  // The phase `frames` frames of the eye's clock after `phaseMs`: whole
  // frames keep the phase in the middle of a step, where the clock's jitter
  // cannot move it across a step's edge.
  static double phaseAfter(double phaseMs, qint64 frames);

 Q_SIGNALS:
  void changed();

 private:
  double phaseAt(qint64 frame) const;
  void onFrame(qint64 frame);

  double phaseAtStart_ = 0;  // the phase when the motion last started
  qint64 startFrame_ = 0;    // the clock's frame then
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
