/*
 * Shows a card's cover with a play button that fades in under the pointer, and opens the card on a
 * tap. Enter and leave events run one animation whose value goes through applyOpacity(), the
 * single place that keeps the button's opacity and visibility in step. The two concrete tiles add
 * only a route tag and the function that plays the card.
 */
#include "ui/screens/netease/nete_tiles.h"

#include "foundation/log.h"
#include "foundation/placeholder_covers.h"
#include "sources/online/netease_service.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

#include <algorithm>

namespace {
constexpr int kPlaySize = 36;
}  // namespace

NeteCardTile::NeteCardTile(NeteAlbum album, QString tag, std::function<void(const NeteAlbum&)> play,
                           QWidget* parent)
    : QWidget(parent), album_(std::move(album)), tag_(std::move(tag)) {
  setObjectName(QStringLiteral("neteCard"));
  setAttribute(Qt::WA_Hover);
  supply::ImageOptions options;
  options.placeholder = lumo::kPlaceholderCover;
  // The cover's corners are 2 less than the app's radius, held at 0 so that a small radius cannot
  // turn negative.
  cover_ = supply::buildImage(album_.cover, std::nullopt, std::max(0.0, luRadius() - 2), options);
  cover_->setParent(this);
  cover_->setObjectName(QStringLiteral("neteCover"));
  // Taps belong to the tile, which acts on the release.
  cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
  supply::buildHero(cover_, QString::number(album_.id));

  // A raised button, so the arrow stands out on any cover.
  ImageFields arrow;
  arrow.icon = Icons::playArrowRounded;
  arrow.width = 24;
  ButtonFields fields;
  fields.icon = new kit::Image(arrow);
  fields.padding = QMarginsF(0, 0, 0, 0);
  fields.type = ButtonType::simple;
  // The callback holds its own copy of the card and does not reach back into the tile.
  fields.onChoose = [play = std::move(play), card = album_] { play(card); };
  play_ = new kit::Button(std::move(fields), this);
  play_->setObjectName(QStringLiteral("netePlay"));
  play_->setFixedSize(kPlaySize, kPlaySize);
  auto* effect = new QGraphicsOpacityEffect(play_);
  play_->setGraphicsEffect(effect);
  // Needs play_ and its effect in place, so it cannot move further up.
  applyOpacity(0);

  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyOpacity(v.toDouble()); });
}

void NeteCardTile::applyOpacity(double value) {
  opacity_ = value;
  static_cast<QGraphicsOpacityEffect*>(play_->graphicsEffect())->setOpacity(value);
  // An invisible button takes no clicks: the tap under it opens the card.
  play_->setVisible(value > 0);
}

void NeteCardTile::hover(bool in) {
  const int ms = currentDurationValue();
  fade_.stop();
  if (ms <= 0) {
    applyOpacity(in ? 1 : 0);
    return;
  }
  // From wherever the fade stands, at the full length's pace.
  const double target = in ? 1.0 : 0.0;
  fade_.setStartValue(opacity_);
  fade_.setEndValue(target);
  // The time shrinks with the distance left: leaving at opacity 0.5 with a length of 300 ms fades
  // out in 150 ms. A tile already at its target would get 0, hence the minimum of 1.
  fade_.setDuration(std::max(1, int(ms * std::abs(target - opacity_))));
  fade_.start();
}

void NeteCardTile::resizeEvent(QResizeEvent*) {
  cover_->setGeometry(rect());
  play_->move((width() - kPlaySize) / 2, (height() - kPlaySize) / 2);
}

void NeteCardTile::enterEvent(QEnterEvent*) { hover(true); }
void NeteCardTile::leaveEvent(QEvent*) { hover(false); }

// Another button pressed meanwhile clears the flag, so the left release that follows opens
// nothing.
void NeteCardTile::mousePressEvent(QMouseEvent* e) { pressed_ = e->button() == Qt::LeftButton; }

void NeteCardTile::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the tile cancels the tap.
  const bool tap = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (tap) open();
}

void NeteCardTile::open() {
  // Must come before the navigation, because the detail page reads this provider in its
  // constructor.
  netease_service::neteAlbumProvider().set(album_);
  // The tag "popular" gives the route "popularnete_ablum_detail".
  router().go(tag_ + QStringLiteral("nete_ablum_detail"));
}

namespace {
// The play tasks log their own failures; an empty list leaves the queue.
void playAlbum(const NeteAlbum& card) { netease_service::playNete(card); }
void playTopList(const NeteAlbum& card) { netease_service::playList(card); }
}  // namespace

NeteAlbumWidget::NeteAlbumWidget(NeteAlbum album, QString tag, QWidget* parent)
    : NeteCardTile(std::move(album), std::move(tag), playAlbum, parent) {}

NeteToplistWidget::NeteToplistWidget(NeteAlbum album, QWidget* parent)
    : NeteCardTile(std::move(album), QStringLiteral("toplist"), playTopList, parent) {}
