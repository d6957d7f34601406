/*
 * Shows the favourites in two forms: a square tile with picture, count and play button, and a page
 * with two track sections. A library stream moves the tile between showState(), for loading and
 * errors, and showFavorites(), which stores the list that the play click and the drag both use.
 * Hovering brings up the play button, and a click on the tile goes to the favourites route. The
 * counter must exist before the first showState(), which hides it.
 */
#include "ui/screens/favorite/favorite_widget.h"

#include "ui/kit/retire.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/kit/theme.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/screens/search/search_page.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const QString kPicture = QStringLiteral("assets/audio/favorite.png");
constexpr int kPlaySize = 36, kPlayTop = 28;

// Falls back to black when the scheme has no valid scrim colour.
TextStyle counterStyle() {
  const QColor scrim = Theme::scheme().scrim.isValid() ? Theme::scheme().scrim : QColor(Qt::black);
  return TextStyles::bannerTitle().withSize(16).withColor(scrim);
}

}  // namespace

FavoriteWidget::FavoriteWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FavoriteWidget"));
  setFixedSize(kSide, kSide);
  setCursor(Qt::PointingHandCursor);

  supply::ImageOptions options;
  options.placeholder = kPicture;
  picture_ = supply::buildHero(supply::buildImage(kPicture, kSide, radiusWidtProvider().read(), options),
                               QStringLiteral("Favorite"));
  picture_->setParent(this);
  picture_->setGeometry(rect());

  makeCounter(0);
  connect(&Theme::instance(), &Theme::changed, this, [this] { counter_->setTextStyle(counterStyle()); });

  ImageFields icon;
  icon.icon = Icons::playArrowRounded;
  icon.width = 20;
  icon.height = 20;
  ButtonFields button;
  button.type = ButtonType::simple;
  button.width = kPlaySize;
  button.height = kPlaySize;
  button.padding = QMarginsF(0, 0, 0, 0);
  button.child = new kit::Image(std::move(icon));
  button.onChoose = [this] {
    if (!favorites_.isEmpty()) play_service::updatePlayList(favorites_, 0);
  };
  play_ = new kit::Button(std::move(button), this);
  play_->setObjectName(QStringLiteral("favoritePlay"));
  play_->setGeometry((kSide - kPlaySize) / 2, kPlayTop, kPlaySize, kPlaySize);
  play_->installEventFilter(this);
  playOpacity_ = new QGraphicsOpacityEffect(play_);
  playOpacity_->setOpacity(0);
  play_->setGraphicsEffect(playOpacity_);
  // Opacity 0 alone would leave a button that still takes the mouse, so it is hidden as well; the
  // animation shows it once its value is above 0.
  play_->hide();

  hover_.setStartValue(0.0);
  hover_.setEndValue(1.0);
  connect(&hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    playOpacity_->setOpacity(v.toDouble());
    play_->setVisible(v.toDouble() > 0);
  });

  // The loading view goes up before the stream is listened to, so a value delivered at once would
  // replace it and not be covered by it.
  showState(supply::loadingWidget());
  sub_ = library::watchAudiosProvider(MusicType::favorite)
             .listen(
                 this, [this](const QList<Audio>& tracks) { showFavorites(tracks); },
                 [this](const QString& error) {
                   // Without this the play button would still start the list from before the
                   // error.
                   favorites_.clear();
                   showState(supply::errorWidget(QStringLiteral("Error: ") + error));
                 });
}

FavoriteWidget::~FavoriteWidget() { sub_.cancel(); }

// Replaces the counter with a new one made with `value`, for a number that should appear without
// rolling. It lets the mouse through, so the tile below still gets the click.
void FavoriteWidget::makeCounter(int value) {
  kit::retire(counter_);
  kit::AnimateCounter::Fields count;
  count.value = value;
  count.durationMs = 300;
  count.signDurationMs = 150;
  count.textStyle = counterStyle();
  counter_ = new kit::AnimateCounter(count, this);
  counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// isVisible() is also false while a parent is hidden, so the result is 0 then, whatever the effect
// holds.
double FavoriteWidget::playOpacity() const { return play_->isVisible() ? playOpacity_->opacity() : 0; }

void FavoriteWidget::showState(QWidget* view) {
  // Makes the next list count as a first one, so after an error its number appears at once.
  counted_ = false;
  kit::retire(stateView_);
  stateView_ = view;
  counter_->hide();
  view->setParent(this);
  view->setGeometry(rect());
  if (auto* spinner = view->findChild<kit::ProgressBar*>()) spinner->setFixedSize(10, 10);
  view->show();
  // A progress bar inside the view marks loading, and the picture stays visible behind it; a view
  // without one stands alone.
  picture_->setVisible(view->findChild<kit::ProgressBar*>() != nullptr);
}

void FavoriteWidget::showFavorites(const QList<Audio>& tracks) {
  kit::retire(stateView_);
  favorites_ = tracks;
  picture_->show();
  // The first count shows at once; later ones roll.
  if (counted_) counter_->setValue(int(tracks.size()));
  else makeCounter(int(tracks.size()));
  counted_ = true;
  counter_->show();
  // Centred again for each list, after the value is set, because the size hint may differ from one
  // number to the next.
  const QSize hint = counter_->sizeHint();
  counter_->setGeometry((kSide - hint.width()) / 2, (kSide - hint.height()) / 2, hint.width(), hint.height());
  counter_->raise();
  play_->raise();
}

void FavoriteWidget::hover(bool in) {
  hover_.stop();
  const int duration = currentDurationValue();
  if (duration == 0) {
    // May emit valueChanged with 0, which would hide the button, so the final opacity and
    // visibility are written after it.
    hover_.setCurrentTime(0);
    playOpacity_->setOpacity(in ? 1 : 0);
    play_->setVisible(in);
    return;
  }
  hover_.setDuration(duration);
  hover_.setDirection(in ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  hover_.setCurrentTime(int(playOpacity_->opacity() * duration));
  hover_.start();
}

void FavoriteWidget::enterEvent(QEnterEvent*) { hover(true); }

void FavoriteWidget::leaveEvent(QEvent*) { hover(false); }

void FavoriteWidget::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

// A click needs a left press and a left release inside the tile; releasing outside drops it, and
// pressed_ is cleared either way.
void FavoriteWidget::mouseReleaseEvent(QMouseEvent* e) {
  const bool open = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (open) router().go(QStringLiteral("favorite"));
}

// For the play button, only the move that starts a drag is swallowed; presses, releases and
// shorter moves go on to it, so a plain click still reaches it.
bool FavoriteWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != play_) return QWidget::eventFilter(watched, event);
  // The play button is also the drag handle of the whole list.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    buttonPressed_ = e->button() == Qt::LeftButton;
    buttonPress_ = e->position().toPoint();
  } else if (event->type() == QEvent::MouseMove && buttonPressed_) {
    auto* e = static_cast<QMouseEvent*>(event);
    if ((e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - buttonPress_).manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared before the drag and before the empty check, so one press makes at most one
      // attempt.
      buttonPressed_ = false;
      if (favorites_.isEmpty()) return false;
      // A playWidth of 300 gives the offset (140, 10).
      const double pw = lumo::playWidthProvider().read();
      track_tile::startDrag(play_, TrackPayload::ready(favorites_),
                            dragWidget(QStringLiteral("My Favorite"), kPicture, int(favorites_.size())),
                            QPoint(int(pw / 2 - 10), 10));
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    buttonPressed_ = false;
  }
  return false;
}

// ---- page ------------------------------------------------------------------------------------

FavoritePage::FavoritePage(QWidget* parent) : QWidget(parent), list_(new search_page::SectionList) {
  setObjectName(QStringLiteral("FavoritePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  music_ = new search_page::TrackSection(
      {QCoreApplication::translate("Favourites", "喜爱的音乐"), MusicType::all, false, true});
  alist_ = new search_page::TrackSection(
      {QCoreApplication::translate("Favourites", "喜爱的Alist"), MusicType::alist, false, false});
  list_->addSection(music_);
  list_->addSection(alist_);
  layout->addWidget(supply::buildFade(list_));
  // One filter serves both streams; the MusicType argument alone tells them apart.
  library::AudiosView favorites;
  favorites.favorite = true;
  music_->follow(library::watchAudiosProvider(MusicType::all, favorites));
  alist_->follow(library::watchAudiosProvider(MusicType::alist, favorites));
}

// The factory ignores the route state, since the page takes no name or data from it.
void registerFavoritePage() {
  pageRegistry().insert(QStringLiteral("FavoritePage"), [](const RouteState&) { return new FavoritePage; });
}
