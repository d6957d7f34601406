/*
 * Builds the page of one artist, with a header of name, figures, album chips, buttons and covers
 * over the artist's tracks. Two subscriptions feed it apart from each other: albums reach the
 * chips through setAlbums, tracks reach the list and the covers through setAudios. currentIndex_
 * ties chips and swiper together and picks the album that is put into the shared provider before
 * its page opens. Chips and cover widgets are replaced as a whole, not changed in place.
 */
#include "ui/screens/detail/artist_detail.h"

#include "ui/kit/retire.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/screens/detail/album_swiper.h"
#include "ui/screens/detail/detail_parts.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "ui/shared/supply/track_summary.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Chips in rows, 8 px apart both ways, as wide as the box allows.
class ChipWrap : public QWidget {
 public:
  using QWidget::QWidget;
  // Places the children from left to right by their size hints. In a width of 200, chips of 90, 80
  // and 60 stand at x 0 and 98, and the third starts a new row, since 186 + 60 passes 200.
  void relayout() {
    int x = 0, y = 0, rowHeight = 0;
    const int width = std::max(1, this->width());
    for (QWidget* chip : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      const QSize s = chip->sizeHint();
      // The test on x keeps a chip wider than the box from leaving an empty row above it; such a
      // chip gets a row of its own, cut to the box's width.
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += rowHeight + 8;
        rowHeight = 0;
      }
      chip->setGeometry(x, y, std::min(s.width(), width), s.height());
      x += s.width() + 8;
      rowHeight = std::max(rowHeight, s.height());
    }
    // The height is known only once the rows are broken. As a minimum it makes the surrounding
    // scroll area scroll when the rows need more than its viewport.
    setMinimumHeight(y + rowHeight);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }
};

}  // namespace

ArtistDetail::ArtistDetail(QString routeName, QWidget* parent) : QWidget(parent), routeName_(std::move(routeName)) {
  setObjectName(QStringLiteral("ArtistDetail"));
  const std::optional<Artist> stored = library::artistProvider().read();
  artist_ = stored.value_or(Artist{});
  const QString name = artist_.name.value_or(QString());
  // For this name both streams below are asked with an empty key instead of the artist's id.
  key_ = name == QStringLiteral("未知艺人") ? QString() : artist_.id;

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("artistHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(8, 0, 0, 16);
  row->setSpacing(0);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);
  TextFields titleFields;
  titleFields.text = name;
  titleFields.style = TextStyles::collectDetailTitle();
  titleFields.maxLines = 1;
  titleFields.overflow = TextOverflow::ellipsis;
  auto* title = new kit::Text(titleFields);
  title->setObjectName(QStringLiteral("artistName"));
  TextFields figureFields;
  figureFields.style = TextStyles::collectDetailSubTitle();
  figureFields.maxLines = 2;
  figureFields.overflow = TextOverflow::ellipsis;
  figures_ = new kit::Text(figureFields);
  figures_->setObjectName(QStringLiteral("artistFigures"));
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("artistAlbums"));
  scroller->setFrameShape(QFrame::NoFrame);
  // The chips wrap to the width, so scrolling is needed only downwards. The resizable setting
  // keeps the chip box as wide as the viewport, and that resize is what breaks the rows anew.
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setWidgetResizable(true);
  scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  chipBox_ = new ChipWrap;
  scroller->setWidget(chipBox_);
  // The scroll area fills its widget's background; the header's shows through.
  chipBox_->setAutoFillBackground(false);
  scroller->viewport()->setAutoFillBackground(false);
  actions_ = new detail_parts::ActionRow([this](QWidget*) { openMenu(); },
                                         [this] { return dragWidget(artist_.name.value_or(QString()),
                                                                    artist_.cover.value_or(QString()),
                                                                    int(audios_.size())); });
  column->addWidget(title);
  column->addWidget(figures_);
  column->addWidget(scroller, 1);
  column->addWidget(actions_, 0, Qt::AlignRight);
  row->addLayout(column, 1);
  // A lasting holder, so that rebuildCovers can swap the single picture and the swiper without
  // touching the row.
  coverArea_ = new QWidget;
  coverArea_->setObjectName(QStringLiteral("artistCoverArea"));
  auto* coverLayout = new QVBoxLayout(coverArea_);
  coverLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(coverArea_, 0, Qt::AlignTop);

  list_ = detail_parts::makeBody(false, routeName_, header);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  // Gives the header its state for no tracks and, through rebuildCovers, its first cover widget.
  // It needs figures_, actions_, list_ and coverArea_, so it comes after them.
  setAudios({});
  lumo::playWidthProvider().watch(this, [this](double) {
    shownCovers_.clear();
    rebuildCovers();
  });

  // Without a stored artist nothing is followed. Either stream may deliver first, so each handler
  // has to cope with the other's list still being empty.
  if (stored) {
    albumSubscription_ = library::streamAlbumItems(artist_.sourceType, key_)
                             .listen(
                                 this, [this](const QList<Album>& albums) { setAlbums(albums); },
                                 [](const QString& error) { qWarning() << "the artist's albums failed:" << error; });
    audioSubscription_ = library::streamAudios(MusicType::artist, key_, artist_.sourceType)
                             .listen(
                                 this, [this](const QList<Audio>& audios) { setAudios(audios); },
                                 [](const QString& error) { qWarning() << "the artist's tracks failed:" << error; });
  }
  library::updateProvider().watch(this, [this](bool) { actions_->setAudios(audios_); });
}

// Both deliveries end before the members their handlers write to are destroyed.
ArtistDetail::~ArtistDetail() {
  audioSubscription_.cancel();
  albumSubscription_.cancel();
}

// For sources other than 0 a cover that is not allowed is replaced in its place and not dropped,
// so the count, which decides between swiper and single picture, stays the same.
QStringList ArtistDetail::covers() const {
  QStringList out = getCovers(audios_);
  // A server's tracks never make the page read local files.
  if (artist_.sourceType != 0)
    for (QString& c : out)
      if (!supply::isAllowedRemoteCover(c)) c = lumo::kPlaceholderCover;
  return out;
}

// The list is stored first, as everything below reads it. The covers come from the tracks, so they
// are rebuilt here and not in setAlbums.
void ArtistDetail::setAudios(QList<Audio> audios) {
  audios_ = std::move(audios);
  figures_->setText(detail_parts::artistFigures(int(albums_.size()), audios_));
  actions_->setAudios(audios_);
  list_->setTracks(audios_);
  rebuildCovers();
}

// The figures line joins both lists, so whichever stream delivers writes it again.
void ArtistDetail::setAlbums(QList<Album> albums) {
  albums_ = std::move(albums);
  figures_->setText(detail_parts::artistFigures(int(albums_.size()), audios_));
  rebuildChips();
}

// Read from the widget tree and not from a list of its own; the search stops at direct children to
// leave out what lies inside a button.
QList<kit::Button*> ArtistDetail::chips() const {
  return chipBox_->findChildren<kit::Button*>(QString(), Qt::FindDirectChildrenOnly);
}

void ArtistDetail::rebuildChips() {
  // A chip is rebuilt from inside its own click.
  for (QWidget* old : chipBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) kit::retire(old);
  // Chips are rounded by a third of the shared radius: 15 gives 5.
  const double radius = radiusWidtProvider().read() / 3;
  const TextStyle style = TextStyles::musicBar().withSize(12);
  for (int i = 0; i < albums_.size(); ++i) {
    const QString name = albums_.at(i).name.value_or(QString());
    // Holds the index and not the album. That fits because setAlbums rebuilds the chips for each
    // new list, and chooseAlbum checks the range again.
    auto choose = [this, i] { chooseAlbum(i); };
    // The filled chip marks the current album, which is why a swipe and a chip's click both
    // rebuild the row.
    auto* chip = i == currentIndex_ ? kit::Button::filled(name, choose, style, radius)
                                    : kit::Button::textx(name, choose, radius, style);
    chip->setObjectName(QStringLiteral("albumChip"));
    chip->setParent(chipBox_);
    // A child added to a parent that is already visible stays hidden until it is shown.
    chip->show();
  }
  // The box arranges its children by itself only when resized, so new chips need this call. The
  // cast holds because the constructor makes chipBox_ a ChipWrap.
  static_cast<ChipWrap*>(chipBox_)->relayout();
}

// Shows the swiper for two covers or more, otherwise the artist's own picture. It runs on each
// delivery of tracks, so it returns early when the covers are unchanged and the fitting widget
// exists; without that a delivery would replace the swiper in the middle of a drag.
void ArtistDetail::rebuildCovers() {
  const QStringList covers = this->covers();
  const bool swiping = covers.size() >= 2;
  if (covers == shownCovers_ && (swiping ? swiper_ != nullptr : artistCover_ != nullptr)) return;
  shownCovers_ = covers;
  kit::retire(swiper_);
  kit::retire(artistCover_);
  const double playWidth = lumo::playWidthProvider().read();
  const double radius = radiusWidtProvider().read();
  const QString hero = artist_.hash ? QString::number(*artist_.hash)
                                    : QStringLiteral("artist:%1:%2").arg(artist_.sourceType).arg(artist_.id);
  if (!swiping) {
    // A play width of 300 gives a picture of 276, or 292 with the 8 px margins around it. The
    // floor of 1 keeps a narrow width from giving a negative size.
    const double side = std::max(1.0, playWidth - 24);
    auto* image = supply::buildImage(artist_.cover, side, radius);
    image->setObjectName(QStringLiteral("artistCover"));
    image->setFixedSize(int(side), int(side));
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(8, 8, 8, 8);
    l->addWidget(supply::buildHero(image, hero));
    artistCover_ = box;
    coverArea_->layout()->addWidget(box);
    return;
  }
  // The new list can be shorter than the one the index came from: index 5 with three covers
  // becomes 2.
  currentIndex_ = std::clamp(currentIndex_, 0, int(covers.size()) - 1);
  auto* swiper = new AlbumSwiper(
      currentIndex_, covers, [this](int, int next) { swiped(next); }, [this] { tapSwiper(); });
  swiper->setFixedSize(int(playWidth), int(playWidth));
  swiper_ = swiper;
  coverArea_->layout()->addWidget(supply::buildHero(swiper, hero));
  // Shown now, so that its advance is scheduled from here.
  swiper->show();
}

// Covers come from the tracks and albums from their own stream, so next can lie past the albums;
// the provider then keeps the album it had. No page opens here.
void ArtistDetail::swiped(int next) {
  currentIndex_ = next;
  if (next < albums_.size()) library::albumProvider().set(albums_.at(next));
  rebuildChips();
}

void ArtistDetail::chooseAlbum(int index) {
  if (index < 0 || index >= albums_.size()) return;
  currentIndex_ = index;
  // moveTo reports no swipe end, so swiped does not run and the provider has to be set below.
  if (swiper_) swiper_->moveTo(index);
  // Replaces the chip whose click is being handled. index is a copy, so the lines below do not
  // lean on that chip.
  rebuildChips();
  // Has to come before the route changes: the album page reads the provider once, in its
  // constructor, and would otherwise show the album chosen earlier.
  library::albumProvider().set(albums_.at(index));
  router().go(routeName_ + QStringLiteral("ablum_detail"));
}

// currentIndex_ follows the swiper through swiped, so this opens the album at the top card's
// index. While the albums have not arrived, or past their end, the tap does nothing.
void ArtistDetail::tapSwiper() {
  if (currentIndex_ < 0 || currentIndex_ >= albums_.size()) return;
  library::albumProvider().set(albums_.at(currentIndex_));
  router().go(routeName_ + QStringLiteral("ablum_detail"));
}

void ArtistDetail::openMenu() {
  if (audios_.isEmpty()) return;
  // The card's place on the page is turned into one relative to this button: on a page 1000 wide
  // with the button at (500, 210), (642, 240) becomes (142, 30).
  QWidget* anchor = actions_->moreButton();
  // A copy for the entries, so that deleting or queueing takes the tracks held when the menu
  // opened, even if a delivery replaces audios_ meanwhile.
  const QList<Audio> audios = audios_;
  // The add-to-list card stands at (page width - 358, 240) from the page's top-left.
  const QPointF card = QPointF(width() - 358, 240) - QPointF(anchor->mapTo(this, QPoint(0, 0)));
  QList<kit::PopupMenuItem> entries{
      popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan,
                                    QCoreApplication::translate("Detail", "下一首播放"),
                                    [audios] { play_service::addToNextPlay(audios); }),
      popup_menu::dropdownMenuEntry(anchor, 1, Icons::playlistAdd,
                                    QCoreApplication::translate("Detail", "加入播放列表"),
                                    [audios] { play_service::addToPlaylist(audios); }),
      popup_menu::dropdownHoverEntry(anchor, 2, audios, card),
      popup_menu::dropdownMenuEntry(anchor, 3, track_icons::musicOff, QCoreApplication::translate("Detail", "删除歌手"),
                                    [audios] { library::deleteAudios(audios); }),
  };
  popup_menu::showPopupMenu(anchor, entries, [](std::optional<int>) {});
}
