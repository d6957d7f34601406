#include "ui/shared/widgets/play_wave.h"

#include "playback/play_link.h"
#include "ui/kit/frame_clock.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace play_wave {

Motion::Motion(QObject* parent) : QObject(parent) {
  // A frame of the bars (the row's repaint, the window's flush) is worth
  // only a whole pixel of the first bar: the eye's clock has one frame for
  // each of the loop's 24 steps.
  static_assert(kit::FrameClock::kFramesPerSecond * kLoopMs == 24 * 1000);
  connect(&kit::frameClock(), &kit::FrameClock::ticked, this, &Motion::onFrame);
}

double Motion::valueAt(double phaseMs) {
  const double half = kLoopMs / 2.0;
  const double p = std::fmod(phaseMs, double(kLoopMs));
  const double raw = p < half ? 8 + 12 * p / half : 20 - 12 * (p - half) / half;
  return std::round(raw);
}

double Motion::phaseAfter(double phaseMs, qint64 frames) {
  // Counted in whole frames of the loop so that no rounding piles up.
  const qint64 perLoop = kit::FrameClock::kFramesPerSecond * kLoopMs / 1000;
  const qint64 at = (qint64(std::llround(phaseMs / kit::FrameClock::kFrameMs)) + frames) % perLoop;
  return double(at) * kit::FrameClock::kFrameMs;
}

double Motion::phaseAt(qint64 frame) const {
  return running_ ? phaseAfter(phaseAtStart_, frame - startFrame_) : phaseAtStart_;
}

void Motion::onFrame(qint64 frame) {
  if (!running_) return;
  const double stepped = valueAt(phaseAt(frame));
  if (stepped != value_) {
    value_ = stepped;
    Q_EMIT changed();
  }
}

void Motion::follow(bool playing) {
  if (playing == running_) return;
  auto& clock = kit::frameClock();
  if (playing) {
    startFrame_ = clock.frame();
    running_ = true;
    clock.hold(this);
  } else {
    phaseAtStart_ = phaseAt(clock.frame());
    running_ = false;
    clock.release(this);
  }
}

Motion& motion() {
  static Motion* m = [] {
    auto* made = new Motion;
    auto& states = play_service::playerStatesProvider();
    made->follow(states.read().playing);
    states.watch(made, [made](const play_service::PlayerState& s) { made->follow(s.playing); });
    return made;
  }();
  return *m;
}

void paint(QPainter& p, const QRectF& box, double v) {
  constexpr double kBar = 3, kGap = 2;
  const double heights[] = {v, v / 2, v / 0.75, v * 0.75};
  const QRectF area(box.center().x() - kWidth / 2.0, box.center().y() - kHeight / 2.0, kWidth, kHeight);
  const double total = 4 * kBar + 3 * kGap;
  double x = area.left() + (area.width() - total) / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::scheme().primary);
  for (double h : heights) {
    h = std::clamp(h, 0.0, double(kHeight));
    // Round top corners (the radii a rounded rect of radius 2 gets on a bar
    // this narrow), square bottom: drawn as one outline, not as the union of
    // a rounded rect and a strip, which costs a path clipping each frame.
    const double rx = std::min(2.0, kBar / 2), ry = std::min(2.0, h / 2);
    const double top = area.bottom() - h, bottom = area.bottom();
    QPainterPath bar;
    bar.moveTo(x, bottom);
    bar.lineTo(x, top + ry);
    bar.arcTo(QRectF(x, top, 2 * rx, 2 * ry), 180, -90);
    bar.lineTo(x + kBar - rx, top);
    bar.arcTo(QRectF(x + kBar - 2 * rx, top, 2 * rx, 2 * ry), 90, -90);
    bar.lineTo(x + kBar, bottom);
    bar.closeSubpath();
    p.drawPath(bar);
    x += kBar + kGap;
  }
  p.restore();
}

}  // namespace play_wave

PlayWave::PlayWave(QWidget* parent) : QWidget(parent) {
  setFixedSize(play_wave::kWidth, play_wave::kHeight);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&play_wave::motion(), &play_wave::Motion::changed, this, qOverload<>(&QWidget::update));
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PlayWave::paintEvent(QPaintEvent*) {
  QPainter p(this);
  play_wave::paint(p, rect(), play_wave::motion().value());
}
