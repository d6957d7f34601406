#pragma once

// The shared-element flight of a page change: a picture tagged on the page
// that leaves (the "heroTag" property, set by supply::buildHero) flies to
// the widget with the same tag on the page that comes, over the page fade's
// length, drawn above both pages.
//
// The picture is taken from the leaving widget when the flight starts (that
// page may go before the flight ends). The landing place is read again on
// every frame, so a page that lays itself out after it is shown (a list
// that places its header late) is met where it ends up. The arriving
// widget keeps its place but is hidden until the flight lands, so the
// picture does not stand twice.
//
// UI thread only.

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace hero {

// The shown widgets under `page` that carry a hero tag, by tag (the first of
// a tag in child order wins).
QHash<QString, QPointer<QWidget>> tagged(QWidget* page);

// A tagged widget as it stood when its page began to leave.
struct Sighting {
  QPixmap picture;
  QRect rect;  // in the host's coordinates
};
// The widgets of `from` whose tag `to` has too, pictured now (rectangles
// in `host`'s coordinates).
QHash<QString, Sighting> sight(const QHash<QString, QPointer<QWidget>>& from,
                               const QHash<QString, QPointer<QWidget>>& to, QWidget* host);

}  // namespace hero

class HeroFlight : public QWidget {
  Q_OBJECT
 public:
  // Starts a flight over `host` (its parent) from `from` to `to`, `ms` long.
  HeroFlight(QWidget* host, QString tag, hero::Sighting from, QWidget* to, int ms);
  ~HeroFlight() override;

  const QString& tag() const { return tag_; }
  QRect startRect() const { return start_; }
  // Where the arriving widget stands now, in the host's coordinates.
  QRect landingRect() const;
  // Ends the flight now: the arriving widget shows and the picture goes.
  void land();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void step(double t);

  QString tag_;
  QPixmap picture_;
  QRect start_;
  QPointer<QWidget> to_;
  QVariantAnimation motion_;
  bool landed_ = false;
};
