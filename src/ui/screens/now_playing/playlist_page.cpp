/*
 * Lays out a side panel that unfolds from a narrow strip to the full play width, while its five
 * buttons swing from a column into a row. The shared open flag drives it: the queue button only
 * flips the flag, the flag's watcher calls `run`, and the animation stores its progress in `raw_`
 * and calls `frame`. `frame` derives geometry and visibility afresh from progress, flag and sizes,
 * so resizes and play width changes go through it too. Cover and heart are replaced whole when
 * their track changes.
 */
#include "ui/screens/now_playing/playlist_page.h"

#include "ui/kit/retire.h"
#include "ui/screens/now_playing/playop_widget.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/icon_button.h"
#include "ui/shared/widgets/play_button.h"
#include "ui/kit/material/image.h"
#include "ui/screens/now_playing/playlist_view.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "foundation/unattended.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "foundation/placeholder_covers.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <cmath>

namespace playlist_page {

kit::Button* playButton(const QString& icon, std::function<void()> onTap, double angle) {
  return kit::playButton(icon, std::move(onTap), angle);
}

// Angle 0 gives the column at the right edge with k = 0 on top, -pi/2 the row with k = 0 at the
// left. With w and panelWidth both 248, button 0 goes from (230, panelHeight - 194) to (36,
// panelHeight - 40) and button 4 ends at (212, panelHeight - 40), so the row is centred. The
// pivot's shift with w keeps the open row centred at other widths.
QPointF buttonCentre(int k, double r, double panelWidth, double panelHeight, double w) {
  constexpr double kSize = 36, kSpacing = 8;
  const double columnHeight = 5 * kSize + 4 * kSpacing;
  const QPointF centre(panelWidth - kSize / 2, panelHeight - columnHeight + kSize / 2 + k * (kSize + kSpacing));
  // The column turns about its bottom centre moved by this much.
  const QPointF pivot(panelWidth - kSize / 2 - 3 * (w - 248) / 8 - 20, panelHeight + (w - 248) / 8 - 20);
  const QPointF d = centre - pivot;
  return pivot + QPointF(std::cos(r) * d.x() - std::sin(r) * d.y(), std::sin(r) * d.x() + std::cos(r) * d.y());
}

}  // namespace playlist_page

using playlist_page::kStripWidth;

PlayListPage::PlayListPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlayListPage"));
  coverHolder_ = new QWidget(this);
  coverHolder_->setGraphicsEffect(new QGraphicsOpacityEffect(coverHolder_));
  new QVBoxLayout(coverHolder_);
  coverHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  overlay_ = new PlayOpWidget(this);
  overlay_->hide();
  queue_ = new PlayView(this);
  queue_->hide();

  queueButton_ = playlist_page::playButton(Icons::listBulleted, [] {
    auto& open = library::openListProvider();
    open.set(!open.read());
  });
  queueButton_->setObjectName(QStringLiteral("queueButton"));
  queueButton_->setParent(this);
  play_ = new PlayButton(0, this);
  // `frame` dereferences all five buttons, so these must exist before its first call below.
  rebuildTurnedButtons();
  rebuildFavorite();
  rebuildCover();

  controller_.setStartValue(0.0);
  controller_.setEndValue(1.0);
  connect(&controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    raw_ = v.toDouble();
    frame();
  });
  // The queue shows only when nothing is running, so it needs this frame after the last tick.
  connect(&controller_, &QVariantAnimation::finished, this, [this] { frame(); });
  library::openListProvider().watch(this, [this](bool open) { run(open); });
  lumo::playWidthProvider().watch(this, [this](double) { frame(); });
  lumo::playProvider().watch(this, [this](const Audio&) {
    rebuildCover();
    rebuildFavorite();
  });
  library::updateProvider().watch(this, [this](bool) { rebuildFavorite(); });
  radiusWidtProvider().watch(this, [this](double) { rebuildCover(); });
  // Takes over the flag's present state without an animation.
  raw_ = library::openListProvider().read() ? 1.0 : 0.0;
  frame();
}

// `raw_` runs linearly and the easing is applied here: 0.5 gives 0.75. Width and turn use the
// eased value, the cover's opacity and the visibility thresholds the raw one.
double PlayListPage::curved() const { return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(raw_); }

QSize PlayListPage::sizeHint() const {
  const double open = lumo::playWidthProvider().read();
  return {int(std::lround(kStripWidth + (open - kStripWidth) * curved())), 400};
}

void PlayListPage::run(bool open) {
  // From where it stands, so a second press mid-way turns it round.
  controller_.stop();
  const double target = open ? 1.0 : 0.0;
  const int full = currentDurationValue() + 200;
  // The time is cut to the share of the way left: with a full time of 500 ms, opening from 0.4
  // takes 300 ms.
  controller_.setDuration(std::max(1, int(std::lround(full * std::abs(target - raw_)))));
  controller_.setStartValue(raw_);
  controller_.setEndValue(target);
  // Already there, so no animation will call `frame`; it has to be called here.
  if (raw_ == target) {
    frame();
    return;
  }
  controller_.start();
  frame();
}

void PlayListPage::frame() {
  const double open = lumo::playWidthProvider().read();
  const int width = int(std::lround(kStripWidth + (open - kStripWidth) * curved()));
  // This may resize the widget and so re-enter `frame` through `resizeEvent`; the inner call
  // computes the same width, which ends the recursion.
  setFixedWidth(width);
  const bool isOpen = library::openListProvider().read();
  const double side = width;
  // The cover is a square as wide as the panel, at its bottom, and the queue gets the rest: a 300
  // x 700 panel has the cover from y = 400 down. When the panel is wider than tall, the queue's
  // height stops at 0.
  const QRect coverRect(0, int(height() - side), int(side), int(side));
  coverHolder_->setGeometry(coverRect);
  static_cast<QGraphicsOpacityEffect*>(coverHolder_->graphicsEffect())->setOpacity(raw_);
  coverHolder_->setVisible(raw_ > 0);
  overlay_->setGeometry(coverRect);
  overlay_->setVisible(isOpen && raw_ > 0.5);
  const bool queueShown = isOpen && raw_ >= 1.0 && !isRunning();
  queue_->setGeometry(0, 0, width, std::max(0, int(height() - side)));
  queue_->setVisible(queueShown);
  // The column turns with the panel; previous and next carry a quarter turn.
  const double r = -M_PI / 2 * curved();
  // Rebuilds only after a turn of more than 0.005 rad since the last one, so plain resizes keep
  // the buttons. The loop below must fetch its pointers after this, as two of them may be new.
  if (std::abs(r - turnedAt_) > 0.005) rebuildTurnedButtons();
  for (int k = 0; k < 5; ++k) {
    QWidget* b = buttonAt(k);
    // Passes the full play width, not the current one, so the pivot keeps its distance from the
    // right edge during the movement.
    const QPointF c = playlist_page::buttonCentre(k, r, width, height(), open);
    b->setGeometry(int(std::lround(c.x() - 18)), int(std::lround(c.y() - 18)), 36, 36);
    b->raise();
  }
}

// The order must match k in `buttonCentre`: top to bottom in the strip, left to right in the row.
QWidget* PlayListPage::buttonAt(int k) const {
  switch (k) {
    case 0: return queueButton_;
    case 1: return previous_;
    case 2: return play_;
    case 3: return next_;
    default: return favorite_;
  }
}

void PlayListPage::rebuildTurnedButtons() {
  const double r = -M_PI / 2 * curved();
  turnedAt_ = r;
  // The first frame of the turn comes inside the queue button's click.
  kit::retire(previous_);
  kit::retire(next_);
  // Their own quarter turn plus the column's: pointing up and down in the
  // strip, left and right in the row.
  previous_ = playlist_page::playButton(Icons::skipPrevious, [] { play_service::previous(); }, r + M_PI / 2);
  next_ = playlist_page::playButton(Icons::skipNext, [] { play_service::next(); }, r + M_PI / 2);
  previous_->setObjectName(QStringLiteral("previousButton"));
  next_->setObjectName(QStringLiteral("nextButton"));
  for (QWidget* b : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_)}) {
    b->setParent(this);
    b->show();
  }
}

void PlayListPage::rebuildFavorite() {
  // Kept from the old button because no `frame` need follow a rebuild; on the first build it is
  // null and the first `frame` places the heart.
  const QRect at = favorite_ ? favorite_->geometry() : QRect();
  // Rebuilt from inside its own click (the flag it just stored).
  kit::retire(favorite_);
  const Audio track = lumo::playProvider().read();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 2, 0, 0);
  column->setSpacing(0);
  ImageFields heart;
  heart.icon = track.favorite ? Icons::favorite : Icons::favoriteBorder;
  heart.width = 20;
  heart.height = 20;
  column->addWidget(new kit::Image(heart), 0, Qt::AlignCenter);
  ButtonFields f;
  f.type = ButtonType::simple;
  f.width = 36;
  f.height = 36;
  f.padding = QMarginsF(0, 0, 0, 0);
  f.child = content;
  f.onChoose = [] {
    // Read at the tap, not captured at the build, so the flag is negated on the track as it stands
    // now.
    Audio current = lumo::playProvider().read();
    // Nothing is playing: there is no track to mark, and the empty track
    // must not become a library row.
    if (current.hash.value_or(-1) == -1) return;
    current.favorite = !current.favorite;
    lumo::unattended(library::database().updateFavoriteItem(current), QStringLiteral("favourite"));
    // The heart shows the flag just stored; the next tap negates it again.
    lumo::playProvider().notifier().update(current);
    // The watcher above ignores the value; the flip itself is the signal.
    library::updateProvider().set(!library::updateProvider().read());
  };
  favorite_ = new kit::Button(std::move(f), this);
  favorite_->setObjectName(QStringLiteral("favoriteButton"));
  favorite_->setProperty("favorite", track.favorite);
  if (!at.isNull()) favorite_->setGeometry(at);
  favorite_->show();
}

void PlayListPage::rebuildCover() {
  // The track changes from inside clicks (the heart stores its flag in it).
  kit::retire(cover_);
  const Audio track = lumo::playProvider().read();
  const double radius = radiusWidtProvider().read();
  kit::Image* image = supply::buildImage(track, std::nullopt, radius,
                                         {.placeholder = lumo::kPlaceholderCover, .useEffect = false});
  cover_ = supply::buildHero(image, QStringLiteral("player_cover"));
  // Position and opacity belong to the holder, so a new cover fits in mid-animation without a call
  // to `frame`.
  coverHolder_->layout()->addWidget(cover_);
}

// The height comes from outside, and cover, queue and buttons are all measured from the bottom
// edge.
void PlayListPage::resizeEvent(QResizeEvent*) { frame(); }
