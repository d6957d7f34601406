#include "ui/shared/widgets/play_wave.h"

#include "playback/play_link.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace play_wave {

namespace {
// The whole number nearest the bars' height changes every 500 / 12 ms, half
// a step's time into each step.
constexpr double kStepMs = Motion::kLoopMs / 2.0 / 12.0;
}  // namespace

Motion::Motion(QObject* parent) : QObject(parent) {
  // One loop is up and down again: 8 -> 20 in 500 ms, back in 500 ms.
  // A frame of the bars (the row's repaint, the window's flush) is worth
  // only a whole pixel of the first bar: the timer is set for the moment the
  // next whole step is due, rather than an animation ticking 60 times a
  // second and dropping the ticks that moved by a fraction.
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Motion::step);
}

double Motion::valueAt(double phaseMs) {
  const double half = kLoopMs / 2.0;
  const double p = std::fmod(phaseMs, double(kLoopMs));
  const double raw = p < half ? 8 + 12 * p / half : 20 - 12 * (p - half) / half;
  return std::round(raw);
}

int Motion::msToNextStep(double phaseMs) {
  const double p = std::fmod(phaseMs, double(kLoopMs));
  const double next = (std::floor((p - kStepMs / 2) / kStepMs) + 1) * kStepMs + kStepMs / 2;
  // Rounded up, so the step has come when the timer fires.
  return std::max(1, int(std::ceil(next - p)));
}

double Motion::phase() const {
  return std::fmod(phaseAtStart_ + (running_ ? double(clock_.nsecsElapsed()) / 1e6 : 0.0), double(kLoopMs));
}

void Motion::step() {
  const double p = phase();
  const double stepped = valueAt(p);
  if (stepped != value_) {
    value_ = stepped;
    Q_EMIT changed();
  }
  if (running_) timer_.start(msToNextStep(p));
}

void Motion::follow(bool playing) {
  if (playing == running_) return;
  if (playing) {
    running_ = true;
    clock_.start();
    step();
  } else {
    phaseAtStart_ = phase();
    running_ = false;
    timer_.stop();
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
    // Round top corners, square bottom: a rounded rect with its lower
    // rounding cut off by a square strip.
    QPainterPath bar;
    const QRectF r(x, area.bottom() - h, kBar, h);
    bar.addRoundedRect(r, 2, 2);
    QPainterPath bottom;
    bottom.addRect(QRectF(x, area.bottom() - std::min(h, 2.0), kBar, std::min(h, 2.0)));
    p.drawPath(bar.united(bottom));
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
