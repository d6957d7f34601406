/*
 * Finds the tagged widgets of two pages, pictures those whose tag both carry, and moves such a
 * picture as an overlay towards the arriving widget. The animation drives step, which blends the
 * start rectangle with the landing rectangle as it stands at that moment. land ends the flight,
 * shows the arriving widget and schedules the overlay's deletion.
 */
#include "ui/shared/routers/hero_flight.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace hero {

QHash<QString, QPointer<QWidget>> tagged(QWidget* page) {
  QHash<QString, QPointer<QWidget>> out;
  if (!page) return out;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    const QString tag = w->property("heroTag").toString();
    // Visibility is asked relative to the page, so the widgets of a page that is not shown yet
    // still count.
    if (tag.isEmpty() || out.contains(tag) || !w->isVisibleTo(page) || w->size().isEmpty()) continue;
    out.insert(tag, w);
  }
  return out;
}

QHash<QString, Sighting> sight(const QHash<QString, QPointer<QWidget>>& from,
                               const QHash<QString, QPointer<QWidget>>& to, QWidget* host) {
  QHash<QString, Sighting> out;
  for (auto it = from.begin(); it != from.end(); ++it) {
    QWidget* w = it.value();
    // A widget deleted since it was tagged reads as null here, on either side, and gets no flight.
    if (!w || !to.value(it.key())) continue;
    out.insert(it.key(), Sighting{w->grab(), QRect(w->mapTo(host, QPoint(0, 0)), w->size())});
  }
  return out;
}

}  // namespace hero

namespace {
QRect lerp(const QRect& a, const QRect& b, double t) {
  // Rounds to the nearest pixel: from 10 to 21 at t = 0.5 gives 15.5, hence 16.
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}
}  // namespace

HeroFlight::HeroFlight(QWidget* host, QString tag, hero::Sighting from, QWidget* to, int ms)
    : QWidget(host), tag_(std::move(tag)), picture_(std::move(from.picture)), start_(from.rect), to_(to) {
  setObjectName(QStringLiteral("heroFlight"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Hidden but holding its place in the layout until the picture lands.
  QSizePolicy policy = to->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  to->setSizePolicy(policy);
  to->hide();

  motion_.setStartValue(0.0);
  motion_.setEndValue(1.0);
  motion_.setDuration(std::max(1, ms));
  motion_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { step(v.toDouble()); });
  connect(&motion_, &QVariantAnimation::finished, this, &HeroFlight::land);
  // Takes the start rectangle before it is shown, so the overlay does not first appear at a
  // default place.
  step(0);
  show();
  raise();
  motion_.start();
}

HeroFlight::~HeroFlight() {
  motion_.stop();
  // If the overlay is deleted in mid-flight, land has not run and the arriving widget would stay
  // hidden.
  if (to_ && !landed_) to_->show();
}

QRect HeroFlight::landingRect() const {
  if (!to_ || !parentWidget()) return start_;
  return QRect(to_->mapTo(parentWidget(), QPoint(0, 0)), to_->size());
}

void HeroFlight::step(double t) {
  setGeometry(lerp(start_, landingRect(), t));
  raise();
}

void HeroFlight::land() {
  if (landed_) return;
  landed_ = true;
  motion_.stop();
  if (to_) to_->show();
  // May run inside the animation's own signal: go once control is back.
  hide();
  deleteLater();
}

void HeroFlight::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Stretches the picture to the overlay's size, which step keeps changing.
  p.drawPixmap(rect(), picture_);
}
