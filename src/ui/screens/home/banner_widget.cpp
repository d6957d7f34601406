/*
 * Keeps the cover carousel, title cloud, list chooser and button row of the home banner in step
 * with one shared index, `tracklistIndexProvider()`. New lists go through `updateLists()` into
 * `playlists_`, and `rebuildForLists()` then remakes the carousel and the chooser and ends in
 * `showIndex()`. A change of the index, by a swipe, the chooser or code elsewhere, also arrives in
 * `showIndex()`, which sets the name, moves the carousel and has `loadTracks()` read another
 * list's tracks. Library reads run as coroutines, so the card may be gone, or may show another
 * list, when an answer comes.
 */
#include "ui/screens/home/banner_widget.h"

#include "ui/kit/retire.h"
#include "foundation/log.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "foundation/toast.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/shared/widgets/text_field_dialog.h"
#include "ui/shared/track_payload.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/paint.h"
#include "ui/screens/favorite/favorite_widget.h"
#include "ui/screens/home/music_bar.h"
#include "ui/screens/home/playlist_swiper.h"
#include "ui/screens/home/tracklist_button.h"
#include "lyrics/album_match.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "library/tracklist_actions.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using tracklist_button::tracklistIndexProvider;

namespace {

QString noListText() { return QCoreApplication::translate("Home", "暂无歌单"); }

}  // namespace

// ---------------------------------------------------------------------------
// Icon box

BannerIconBox::BannerIconBox(IconData icon, int width, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
  setFixedSize(width, 36);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  // `paintEvent()` reads the colours from the theme on every paint, so a theme change needs a
  // repaint and no stored state.
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BannerIconBox::setIcon(const IconData& icon) {
  icon_ = icon;
  update();
}

void BannerIconBox::setAction(std::function<void()> action) { action_ = std::move(action); }

void BannerIconBox::click() {
  if (action_) action_();
}

void BannerIconBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = Theme::scheme();
  const double radius = radiusWidtProvider().read() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(scheme.onPrimaryContainer);
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  // The tint shows only on a box that has an action, so a box without one gives no sign of being
  // clickable. It doubles from 0.08 to 0.16 while the button is held.
  if (hovered_ && action_) {
    QColor overlay = scheme.secondaryContainer;
    overlay.setAlphaF(pressed_ ? 0.16 : 0.08);
    p.setBrush(overlay);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
  }
  // The icon is rendered for the screen's pixel ratio and then drawn into an 18 px logical square,
  // centred: a box 80 wide puts it at x = 31, one 36 wide at x = 9.
  const QImage image = icons::render(icon_, 18, scheme.secondaryContainer, devicePixelRatioF());
  p.drawImage(QRectF((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18), image);
}

void BannerIconBox::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void BannerIconBox::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void BannerIconBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  pressPos_ = e->position().toPoint();
  update();
}

void BannerIconBox::mouseMoveEvent(QMouseEvent* e) {
  // A drag needs a left press on the box, a drag handler and an action, so the play button cannot
  // be dragged while there are no lists.
  if (!pressed_ || !onDrag || !action_) return;
  if ((e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the handler runs: the release that ends the drag then finds `pressed_` false
  // and does not count as a click too.
  pressed_ = false;
  update();
  onDrag(this);
}

void BannerIconBox::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return;
  pressed_ = false;
  update();
  // Letting go outside the box cancels the click. `pressed_` is already reset here, so the action
  // starts with the box at rest.
  if (rect().contains(e->position().toPoint())) click();
}

// ---------------------------------------------------------------------------
// Name bar

BannerNameBar::BannerNameBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bannerName"));
  setFixedHeight(36);
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BannerNameBar::setText(const QString& text) {
  text_ = text;
  update();
}

double BannerNameBar::fittedSize() const {
  // The 16 px are the 8 px left free on each side of the text in `paintEvent()`; the two must
  // change together.
  const double room = width() - 16;
  const TextStyle style = TextStyles::userTitle();
  // From a style size of 20 this tries 20, 19, 18 and 17 and returns the first that fits. 16 is
  // returned without measuring, so a long name can still be too wide and is elided when painted.
  for (double size = style.size.value_or(20); size > 16; size -= 1)
    if (QFontMetricsF(style.withSize(size).font()).horizontalAdvance(text_) <= room) return size;
  return 16;
}

void BannerNameBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = Theme::scheme();
  const double r = radiusWidtProvider().read() / 2;
  const QRectF box(rect());
  // Left corners rounded, right ones square.
  QPainterPath path;
  // The outline runs clockwise from the top right corner. Qt counts arc angles counter-clockwise
  // from three o'clock, so 270 with a sweep of -90 goes from the bottom of the circle to its left
  // side, and 180 with -90 from the left side to the top. Closing the path draws the top edge.
  path.moveTo(box.right(), box.top());
  path.lineTo(box.right(), box.bottom());
  path.lineTo(box.left() + r, box.bottom());
  path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
  path.lineTo(box.left(), box.top() + r);
  path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
  path.closeSubpath();
  QLinearGradient gradient(box.topLeft(), box.bottomRight());
  gradient.setColorAt(0, scheme.onPrimaryContainer);
  // The same colour with alpha 0, not `Qt::transparent`, which is transparent black, so that only
  // the opacity changes along the gradient.
  QColor clear = scheme.onPrimaryContainer;
  clear.setAlpha(0);
  gradient.setColorAt(1, clear);
  p.fillPath(path, gradient);
  const QFont font = TextStyles::userTitle().withSize(fittedSize()).font();
  p.setFont(font);
  p.setPen(scheme.surface);
  const QRectF textBox = box.adjusted(8, 4, -8, -4);
  const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, textBox.width());
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---------------------------------------------------------------------------
// Track-list card

TracklistWidget::TracklistWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TracklistWidget"));
  coverHost_ = new QWidget(this);
  coverHost_->setObjectName(QStringLiteral("coverHost"));
  cloud_ = new TitleCloud(this);
  cloud_->onDrop = [this](const QList<Audio>& tracks) { addDropped(tracks); };
  row_ = new QWidget(this);
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  menu_ = new BannerIconBox(QStringLiteral("more_horiz"), 80, row_);
  menu_->setObjectName(QStringLiteral("tracklistMenu"));
  heart_ = new BannerIconBox(Icons::favorite, 36, row_);
  heart_->setObjectName(QStringLiteral("tracklistFavorite"));
  play_ = new BannerIconBox(Icons::playArrowRounded, 36, row_);
  play_->setObjectName(QStringLiteral("tracklistPlay"));
  // Set once for the life of the card: the list and `audios_` are read when the drag starts, so
  // later lists need no new handler.
  play_->onDrag = [this](QWidget* source) {
    const auto list = shownList();
    if (!list) return;
    const int pw = int(lumo::playWidthProvider().read());
    track_tile::startDrag(source, TrackPayload::ready(audios_),
                          dragWidget(list->name, covers().value(tracklistIndexProvider().read()), int(audios_.size())),
                          QPoint(pw / 2 - 10, 10));
  };
  name_ = new BannerNameBar(row_);
  row->addWidget(menu_);
  row->addSpacing(8);
  row->addWidget(heart_);
  row->addSpacing(8);
  row->addWidget(play_);
  // The parts before the name take 80 + 8 + 36 + 8 + 36 + 36 = 204 px, and the name bar gets the
  // rest. In a card 600 wide the row has 480 px, which leaves 276 for the name.
  row->addSpacing(36);
  row->addWidget(name_, 1);

  // The cloud steps aside while the now-playing panel moves.
  panelMove_.setStartValue(0.0);
  // The animated value itself is not used; the animation serves as a timer whose end brings the
  // cloud back.
  panelMove_.setEndValue(1.0);
  connect(&panelMove_, &QVariantAnimation::finished, this, [this] { cloud_->setVisible(true); });
  library::openListProvider().watch(this, [this](const bool& open) {
    const int length = currentDurationValue() + 200;
    // `stop()` before the end does not emit `finished`, so a panel toggled again midway keeps the
    // cloud hidden for a full new run. Both directions last equally long.
    panelMove_.stop();
    panelMove_.setDuration(length);
    panelMove_.setDirection(open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    cloud_->setVisible(false);
    panelMove_.start();
  });
  tracklistIndexProvider().watch(this, [this](const int&) { showIndex(); });
  // Favourites toggled or tracks deleted anywhere: read the shown list again.
  library::updateProvider().watch(this, [this](const bool&) { loadTracks(); });

  // `playlists_` is still empty, so this pass builds the placeholder, the chooser and the inactive
  // buttons that stand until lists arrive. It uses the row, the cloud and the name bar, so they
  // must exist by now.
  rebuildForLists();
  listSub_ = library::streamPlaylistItems().listen(this, [this](const QList<Playlist>& lists) {
    if (lists.size() != playlists_.size()) updateLists(lists);
  });
}

TracklistWidget::~TracklistWidget() { listSub_.cancel(); }

QStringList TracklistWidget::covers() const {
  QStringList out;
  // One entry for each list, in the order of `playlists_`, so that the shown index fits both. A
  // list without a cover gets the placeholder instead of being left out.
  for (const Playlist& p : playlists_) out.append(p.cover.isEmpty() ? lumo::kPlaceholderCover : p.cover);
  return out;
}

std::optional<Playlist> TracklistWidget::shownList() const {
  const int i = tracklistIndexProvider().read();
  // The index is shared and can lie outside the lists, for example at 0 while there are none, so
  // callers must handle an empty result.
  if (i < 0 || i >= playlists_.size()) return std::nullopt;
  return playlists_[i];
}

bool TracklistWidget::allFavorite() const {
  return std::all_of(audios_.begin(), audios_.end(), [](const Audio& a) { return a.favorite; });
}

void TracklistWidget::updateLists(QList<Playlist> lists) {
  // After the current frame, in one step.
  QTimer::singleShot(0, this, [this, lists = std::move(lists)] {
    playlists_ = lists;
    auto& index = tracklistIndexProvider();
    // Done before the rebuild, because the new carousel starts at this index: with index 4 and
    // three new lists it starts at 0.
    if (index.read() >= playlists_.size() || index.read() < 0) index.set(0);
    rebuildForLists();
    Q_EMIT listsTaken();
  });
}

void TracklistWidget::updateData() {
  QPointer<TracklistWidget> self(this);
  // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
  // frame, while captures would die with this temporary lambda at the end of the statement. The
  // other coroutines here do the same.
  [](QPointer<TracklistWidget> self) -> QCoro::Task<> {
    QList<Playlist> lists;
    try {
      auto fetching = library::getPlaylistItems();
      lists = co_await std::move(fetching);
    } catch (const std::exception& e) {
      // After a failed read the card keeps the lists it has.
      Log::e(QStringLiteral("Reading the track lists failed: %1").arg(QString::fromUtf8(e.what())));
      co_return;
    }
    if (self) self->updateLists(std::move(lists));
  }(self);
}

void TracklistWidget::rebuildForLists() {
  // The carousel (or the placeholder) and the chooser are made for these lists.
  for (QWidget* c : coverHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) kit::retire(c);
  // The old carousel was a child of `coverHost_` and has just been retired, so the pointer must
  // not be used again. It stays null while there are no lists, and its users test for that.
  swiper_ = nullptr;
  const double radius = radiusWidtProvider().read();
  if (playlists_.isEmpty()) {
    supply::ImageOptions o;
    o.useEffect = false;
    auto* placeholder = supply::buildImage(std::optional<QString>(lumo::kPlaceholderCover), 160, radius, o);
    placeholder->setParent(coverHost_);
    placeholder->setObjectName(QStringLiteral("coverPlaceholder"));
    placeholder->setGeometry(0, 0, 160, 160);
    placeholder->show();
  } else {
    QPointer<TracklistWidget> self(this);
    swiper_ = new SonglistSwiper(tracklistIndexProvider().read(), playlists_, [self](int t) {
      if (!self) return;
      const int n = int(self->playlists_.size());
      // The lists may have become fewer since this carousel was made: card 5 with three lists
      // gives index 2. Setting the index leads to `showIndex()` through the watcher.
      if (n > 0) tracklistIndexProvider().set(t >= n ? n - 1 : t);
    });
    swiper_->setParent(coverHost_);
    swiper_->setGeometry(0, 0, 160, 160);
    swiper_->show();
  }
  kit::retire(chooser_);
  QPointer<TracklistWidget> self(this);
  chooser_ = new TracklistButton(
      playlists_,
      [self]() -> QSizeF {
        if (!self) return {};
        // The chooser is told the size of the whole banner, not of this card. Other widgets, such
        // as the `kit::Card`, lie between the two, so the search goes up through the parents;
        // outside a banner the card's own width is used.
        for (QWidget* p = self->parentWidget(); p; p = p->parentWidget())
          if (qobject_cast<BannerWidget*>(p)) return QSizeF(p->width(), BannerWidget::kHeight);
        return QSizeF(self->width(), BannerWidget::kHeight);
      },
      [self](int j) {
        if (self) self->choose(j);
      },
      this);
  chooser_->show();
  chooser_->raise();
  const bool has = !playlists_.isEmpty();
  // An empty function makes the box inactive: no click, no hover tint, no drag.
  menu_->setAction(has ? std::function<void()>([this] { showListMenu(); }) : std::function<void()>());
  play_->setAction(has ? std::function<void()>([this] {
    // `audios_` is read at the click, so the queue gets the tracks held then, starting with the
    // first.
    if (!audios_.isEmpty()) play_service::updatePlayList(audios_, 0);
  })
                       : std::function<void()>());
  // If only some tracks are favourites, say 3 of 5, `allFavorite()` is false and true is passed
  // for all five; once all are favourites the next click passes false.
  heart_->setAction(has ? std::function<void()>([this] { library::toggleFavorite(audios_, !allFavorite()); })
                        : std::function<void()>());
  // Forces `showIndex()` below to read the tracks again even if the shown list has the same id as
  // before.
  tracksOf_.reset();
  layoutChildren();
  showIndex();
}

void TracklistWidget::showIndex() {
  const auto list = shownList();
  name_->setText(list ? list->name : noListText());
  // A swipe has already moved the carousel when the index changes, so it is moved only if it
  // stands on another card.
  if (swiper_ && swiper_->index() != tracklistIndexProvider().read() && list)
    swiper_->moveTo(tracklistIndexProvider().read());
  if (!list) {
    // Makes a read still under way out of date, so that its late answer cannot fill the emptied
    // card.
    ++tracksGeneration_;
    audios_.clear();
    delivered_ = false;
    tracksOf_.reset();
    refreshCloud();
    refreshButtons();
    return;
  }
  // Lists count as the same only if both the id and the source type match, since the id alone does
  // not tell sources apart here.
  if (!tracksOf_ || tracksOf_->id != list->id || tracksOf_->sourceType != list->sourceType) loadTracks();
  scheduleTurn();
}

void TracklistWidget::loadTracks() {
  const auto list = shownList();
  if (!list) return;
  // Noted before the read starts, so another `showIndex()` for the same list does not start a
  // second one.
  tracksOf_ = list;
  // The previous list's titles stay until the new ones come; the cloud is
  // empty only the first time.
  if (!delivered_) cloud_->setWords({});
  // The tracks of a list are read once per request (the library's track-list
  // view is a single read), so a drop or a favourite toggle asks again; only
  // the answer to the newest request is taken.
  const int generation = ++tracksGeneration_;
  QPointer<TracklistWidget> self(this);
  [](QPointer<TracklistWidget> self, Playlist list, int generation) -> QCoro::Task<> {
    std::optional<QList<Audio>> tracks;
    try {
      auto reading = library::getAudios(MusicType::tracklist, list.sourceType, list.id);
      tracks = co_await std::move(reading);
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("Reading the tracks of %1 failed: %2").arg(list.name, QString::fromUtf8(e.what())));
    }
    // If request 5 starts while request 4 is still reading, the answer to 4 finds the generation
    // at 5 and is dropped, in whichever order they end.
    if (!self || self->tracksGeneration_ != generation) co_return;
    if (!tracks) {
      // Drops stay off until `refreshCloud()` decides again, as it does after the next successful
      // read.
      self->cloud_->setDropsAccepted(false);
      self->cloud_->showError();
      co_return;
    }
    self->audios_ = *tracks;
    self->delivered_ = true;
    self->refreshCloud();
    self->refreshButtons();
    Q_EMIT self->tracksTaken();
  }(self, *list, generation);
}

void TracklistWidget::scheduleTurn() {
  // With fewer than two cards there is nothing to turn to. While something is open no turn is
  // planned; `holdTurnWhileOpen()` plans one when the last hold ends.
  if (holds_ > 0 || !swiper_ || swiper_->count() < 2) return;
  QPointer<SonglistSwiper> swiper(swiper_);
  QPointer<TracklistWidget> self(this);
  Debouncer::call(
      [swiper, self] {
        // `holds_` is tested again because a menu may have opened during the wait; opening one
        // does not cancel a turn already planned.
        if (swiper && self && self->holds_ == 0) swiper->swipeUp();
      },
      kTurnMs, {}, swiper_);
}

void TracklistWidget::holdTurnWhileOpen(QObject* open) {
  // A count and not a flag, because the rename dialog is opened from the menu and the two can
  // overlap: the count may go 1, 2, 1, 0, and only the last step plans a turn. The hold ends when
  // the object is destroyed, not when it is hidden.
  ++holds_;
  connect(open, &QObject::destroyed, this, [this] {
    if (--holds_ == 0) scheduleTurn();
  });
}

void TracklistWidget::refreshButtons() {
  heart_->setIcon(allFavorite() ? Icons::favorite : Icons::favoriteBorder);
}

void TracklistWidget::refreshCloud() {
  if (playlists_.isEmpty()) {
    cloud_->setDropsAccepted(false);
    cloud_->setWords(banner::sloganWords());
    return;
  }
  // `addDropped()` hands the shown tracks to the library together with the dropped ones, so drops
  // wait until tracks have been delivered.
  cloud_->setDropsAccepted(delivered_);
  cloud_->setWords(delivered_ ? banner::titleWords(audios_) : QList<banner::CloudWord>{});
}

void TracklistWidget::choose(int j) {
  if (j < 0 || j >= playlists_.size()) return;
  if (swiper_) swiper_->moveTo(j);
  tracklistIndexProvider().set(j);
}

void TracklistWidget::showListMenu() {
  // Every entry acts on the list shown now, which the menu and the rename
  // dialog name, even if the shown list changes before the choice.
  const auto list = shownList();
  if (!list) return;
  const Playlist named = *list;
  const QList<Audio> tracks = delivered_ ? audios_ : QList<Audio>{};
  QPointer<TracklistWidget> self(this);
  // The inner lambda copies `self` and `act`, because it runs after this method has returned and
  // its locals are gone.
  auto entry = [&](int value, const IconData& icon, const QString& text, std::function<void(TracklistWidget*)> act) {
    return popup_menu::dropdownMenuEntry(menu_, value, icon, text, [self, act] {
      if (self) act(self);
    });
  };
  kit::MenuRoute* menu = popup_menu::showPopupMenu(
      menu_,
      {entry(0, Icons::editNote, QCoreApplication::translate("Home", "重命名歌单"),
             [named](TracklistWidget* w) {
               QPointer<TracklistWidget> guard(w);
               auto* dialog = TextFieldDialog::show(w, QCoreApplication::translate("Home", "重命名：") + named.name,
                                                    [guard, named](const QString& name) {
                                                      if (guard) guard->rename(named, name);
                                                    });
               // The hold belongs to the dialog, which can stay open after the menu is gone.
               if (dialog) w->holdTurnWhileOpen(dialog);
             }),
       entry(1, QStringLiteral("next_plan_outlined"), QCoreApplication::translate("Home", "下一首播放"),
             [tracks](TracklistWidget*) { play_service::addToNextPlay(tracks); }),
       entry(2, Icons::playlistAdd, QCoreApplication::translate("Home", "加入播放列表"),
             [tracks](TracklistWidget*) { play_service::addToPlaylist(tracks); }),
       entry(3, QStringLiteral("music_off_rounded"), QCoreApplication::translate("Home", "删除歌单"),
             [named](TracklistWidget* w) { w->deleteList(named); }),
       entry(4, QStringLiteral("cyclone"), QCoreApplication::translate("Home", "适配专辑信息"),
             [named, tracks](TracklistWidget* w) { w->fitAlbum(named, tracks); })},
      {});
  // The carousel would change the shown list under the open menu.
  if (menu) holdTurnWhileOpen(menu);
}

void TracklistWidget::rename(const Playlist& list, const QString& newName) {
  Log::d(QStringLiteral("重命名歌单：") + list.name + QStringLiteral(" -> ") + newName);
  QPointer<TracklistWidget> self(this);
  // The lists are passed by value, so the rename works on one fixed set even if `playlists_` is
  // replaced while it waits.
  [](QPointer<TracklistWidget> self, Playlist list, QString newName, QList<Playlist> all) -> QCoro::Task<> {
    auto renaming = library::renameTracklist(list, newName, all);
    const library::RenameResult result = co_await std::move(renaming);
    if (result == library::RenameResult::nameTaken)
      Toast::showFailure(QCoreApplication::translate("Home", "已有同名歌单：") + newName);
    // A rename leaves the number of lists as it was, which the stream listener ignores, so the
    // lists are fetched here. The message about a taken name does not need the card and appears
    // even if it is gone.
    if (result == library::RenameResult::renamed && self) self->updateData();
  }(self, list, newName, playlists_);
}

void TracklistWidget::deleteList(const Playlist& list) {
  // The stream of lists then delivers one list fewer.
  library::deleteTracklist(list);
}

void TracklistWidget::fitAlbum(const Playlist& list, const QList<Audio>& tracks) {
  lyric_service::searchQAlbum(list.name, tracks);  // not awaited
  QPointer<TracklistWidget> self(this);
  // The lists are read again a fixed 3 s after the search starts, not when it ends.
  Debouncer::call(
      [self] {
        if (self) self->updateData();
      },
      kReloadAfterFitMs, {}, this);
}

void TracklistWidget::addDropped(const QList<Audio>& tracks) {
  const auto list = shownList();
  // The target list is fixed at the drop. If the user turns to another list before the library
  // answers, the tracks still go to the first one, and `loadTracks()` then reads whichever list is
  // shown.
  if (!list || !delivered_) return;
  QPointer<TracklistWidget> self(this);
  [](QPointer<TracklistWidget> self, Playlist list, QList<Audio> tracks, QList<Audio> shown) -> QCoro::Task<> {
    auto adding = library::addToTracklist(list, tracks, shown);
    const bool added = co_await std::move(adding);
    // The shown list's tracks are read once per showing: read them again.
    if (added && self) self->loadTracks();
  }(self, *list, tracks, audios_);
}

void TracklistWidget::layoutChildren() {
  const int w = width(), h = height();
  coverHost_->setGeometry(0, 0, 160, h);
  // In a card of 600 by 160 the cloud is 428 by 108 at (164, 8) and ends at y = 116, 4 px above
  // the row at y = 120. The limit of 0 keeps sizes from going negative in a very small card.
  cloud_->setGeometry(164, 8, std::max(0, w - 172), std::max(0, h - 52));
  // The row starts at x = 120 and so covers the last 40 px of the 160 px cover. It lies on top
  // because it was created after `coverHost_`.
  row_->setGeometry(120, h - 4 - 36, std::max(0, w - 120), 36);
  if (chooser_) {
    const QSize s = chooser_->sizeHint();
    chooser_->setGeometry(5, h - 4 - s.height(), s.width(), s.height());
    // The chooser lies over the lower left of the cover and must stay above it to get the clicks.
    chooser_->raise();
  }
}

void TracklistWidget::resizeEvent(QResizeEvent*) { layoutChildren(); }

// ---------------------------------------------------------------------------
// Banner

BannerWidget::BannerWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BannerWidget"));
  setFixedHeight(kHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tracklist_ = new TracklistWidget;
  kit::Card::Fields card;
  // Read once, when the banner is built, unlike the boxes and the name bar, which read the radius
  // at each paint.
  card.radius = radiusWidtProvider().read();
  card.margin = QMarginsF(0, 0, 0, 0);
  card.child = tracklist_;
  // Only this card stretches: in a banner 1000 wide it gets 1000 - 16 - 160 = 824 px. The layout
  // makes the card and the favourites widget children of the banner, which then owns them.
  layout->addWidget(new kit::Card(card), 1);
  layout->addSpacing(16);
  layout->addWidget(new FavoriteWidget);
}
