#include "ui/screens/now_playing/play_wave.h"

#include "playback/play_link.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace play_wave {

Motion::Motion(QObject* parent) : QObject(parent) {
  // One loop is up and down again: 8 -> 20 in 500 ms, back in 500 ms.
  animation_.setDuration(1000);
  animation_.setStartValue(8.0);
  animation_.setKeyValueAt(0.5, 20.0);
  animation_.setEndValue(8.0);
  animation_.setLoopCount(-1);
  // The bars step a whole pixel of the first bar at a time: the animation
  // ticks at 60 a second, and a tick that moved the bars by a fraction of a
  // pixel cost a frame (the row's repaint, the window's flush) for a change
  // of a few anti-aliased pixels; whole steps make 24 frames a second.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double stepped = std::round(v.toDouble());
    if (stepped == value_) return;
    value_ = stepped;
    Q_EMIT changed();
  });
}

void Motion::follow(bool playing) {
  if (playing) {
    if (animation_.state() == QAbstractAnimation::Paused) animation_.resume();
    else if (animation_.state() == QAbstractAnimation::Stopped) animation_.start();
  } else if (animation_.state() == QAbstractAnimation::Running) {
    animation_.pause();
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
