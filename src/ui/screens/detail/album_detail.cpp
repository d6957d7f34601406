/*
 * Builds the page of one album and keeps it in step with the album's tracks. The constructor reads
 * the album from the provider once, lays out the header over the track list and fills both with an
 * empty list. From then on each list the subscription delivers goes through setAudios, which
 * renews the texts, buttons and rows together. The menu acts on the tracks held at the moment it
 * opens.
 */
#include "ui/screens/detail/album_detail.h"

#include "ui/shared/routers/router.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/screens/detail/detail_parts.h"
#include "lyrics/album_match.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "ui/shared/supply/track_summary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Makes an empty label that elides; the caller sets its text, and the layout it is added to gives
// it a parent.
kit::Text* line(const TextStyle& style, int maxLines, const QString& name) {
  TextFields f;
  f.style = style;
  f.maxLines = maxLines;
  f.overflow = TextOverflow::ellipsis;
  auto* t = new kit::Text(f);
  t->setObjectName(name);
  return t;
}

// Route and track are taken by value, as the coroutine can run on after the menu entry that
// started it is gone. The target carries the artist's id alone. Nobody awaits the task, so a
// failure ends in the log here.
QCoro::Task<> openArtist(QString route, Audio first) {
  try {
    auto pushing = library::pushArtistDetail(route, first.sourceType,
                                             library::ArtistTarget{std::nullopt, first.artistId, std::nullopt});
    co_await std::move(pushing);
  } catch (const std::exception& e) {
    qWarning() << "opening the artist page failed:" << e.what();
  }
}

}  // namespace

AlbumDetail::AlbumDetail(QString routeName, QWidget* parent) : QWidget(parent), routeName_(std::move(routeName)) {
  setObjectName(QStringLiteral("AlbumDetail"));
  // Whoever opens the page sets the album first; a page made without one
  // (a bare route) shows an empty album.
  const std::optional<Album> stored = library::albumProvider().read();
  album_ = stored.value_or(Album{});
  const QString name = album_.name.value_or(QString());
  // The test uses the stored name and not the translated title, so it holds in whatever language
  // the interface shows.
  key_ = name == QStringLiteral("未知专辑") ? QString() : album_.id;

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("albumHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 16);
  row->setSpacing(16);
  const double radius = radiusWidtProvider().read();
  auto* cover = supply::buildImage(album_.cover, 240, radius);
  cover->setObjectName(QStringLiteral("albumCover"));
  cover->setFixedSize(240, 240);
  // Without a hash the tag joins source type and id, so that equal ids from two sources stay
  // apart: type 1 with id 7 gives album:1:7.
  const QString hero = album_.hash ? QString::number(*album_.hash)
                                   : QStringLiteral("album:%1:%2").arg(album_.sourceType).arg(album_.id);
  row->addWidget(supply::buildHero(cover, hero), 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  auto* title = line(TextStyles::collectDetailTitle(), 2, QStringLiteral("albumName"));
  // The library's name for no album is a key; the page says it in the
  // interface's language.
  title->setText(name == QStringLiteral("未知专辑") ? QCoreApplication::translate("Detail", "未知专辑") : name);
  artists_ = line(TextStyles::collectDetailTitle().withSize(24).withWeight(400), 1, QStringLiteral("albumArtists"));
  figures_ = line(TextStyles::collectDetailSubTitle(), 2, QStringLiteral("albumFigures"));
  genres_ = line(TextStyles::collectDetailSubTitle(), 1, QStringLiteral("albumGenres"));
  // Both callbacks read the members when they run, so the menu and the drag preview use the tracks
  // held then and not the empty list of this moment.
  actions_ = new detail_parts::ActionRow([this](QWidget*) { openMenu(); },
                                         [this] { return dragWidget(album_.name.value_or(QString()),
                                                                    album_.cover.value_or(QString()),
                                                                    int(audios_.size())); });
  column->addWidget(title);
  column->addWidget(artists_);
  column->addWidget(figures_);
  column->addWidget(genres_);
  // Takes the spare height, which pushes the buttons to the foot of the column.
  column->addStretch(1);
  column->addWidget(actions_, 0, Qt::AlignLeft);
  row->addLayout(column, 1);

  list_ = detail_parts::makeBody(true, routeName_, header);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  // Gives the header and the rows a defined state before the first delivery. It writes to the
  // labels, actions_ and list_, so it has to come after all of them are made.
  setAudios({});

  // Without a stored album there is nothing to follow, and the page keeps its empty list.
  if (stored) {
    subscription_ = library::streamAudios(MusicType::album, key_, album_.sourceType)
                        .listen(
                            this, [this](const QList<Audio>& audios) { setAudios(audios); },
                            [](const QString& error) { qWarning() << "the album's tracks failed:" << error; });
  }
  // The favourite heart redraws after database writes.
  library::updateProvider().watch(this, [this](bool) { actions_->setAudios(audios_); });
}

// Ends the deliveries before the members that setAudios writes to are destroyed.
AlbumDetail::~AlbumDetail() { subscription_.cancel(); }

// The one place where the tracks change. audios_ is replaced first, since the texts, buttons and
// rows below are all derived from it; an empty list is valid input.
void AlbumDetail::setAudios(QList<Audio> audios) {
  audios_ = std::move(audios);
  artists_->setText(getArtists(audios_).join(QStringLiteral(" / ")));
  figures_->setText(detail_parts::albumFigures(audios_));
  genres_->setText(detail_parts::genresLine(audios_));
  actions_->setAudios(audios_);
  list_->setTracks(audios_);
}

// Without tracks there is no menu: its entries act on them, and the artist entry needs
// audios.first(), which an empty list does not have.
void AlbumDetail::openMenu() {
  if (audios_.isEmpty()) return;
  // The button is also the origin for the card's position: with the button at (300, 200) on the
  // page, (104, 240) becomes (-196, 40).
  QWidget* anchor = actions_->moreButton();
  // The entries hold this copy, so a delivery that comes while the menu is open does not change
  // what they act on.
  const QList<Audio> audios = audios_;
  // The suffix is joined to this page's own route name without a separator, so the place of this
  // page decides which artist route opens.
  const QString route = routeName_ + QStringLiteral("artist_detail");
  const QString name = album_.name.value_or(QString());
  // The add-to-list card stands at (104, 240) from the page's top-left.
  const QPointF card = QPointF(104, 240) - QPointF(anchor->mapTo(this, QPoint(0, 0)));
  QList<kit::PopupMenuItem> entries{
      popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan,
                                    QCoreApplication::translate("Detail", "下一首播放"),
                                    [audios] { play_service::addToNextPlay(audios); }),
      popup_menu::dropdownMenuEntry(anchor, 1, Icons::playlistAdd,
                                    QCoreApplication::translate("Detail", "加入播放列表"),
                                    [audios] { play_service::addToPlaylist(audios); }),
      popup_menu::dropdownMenuEntry(anchor, 2, track_icons::accountBox,
                                    QCoreApplication::translate("Detail", "查看艺人"),
                                    [route, first = audios.first()] { openArtist(route, first); }),
      popup_menu::dropdownHoverEntry(anchor, 3, audios, card),
      popup_menu::dropdownMenuEntry(anchor, 4, track_icons::musicOff, QCoreApplication::translate("Detail", "删除专辑"),
                                    [audios] { library::deleteAudios(audios); }),
      popup_menu::dropdownMenuEntry(anchor, 5, track_icons::cyclone,
                                    QCoreApplication::translate("Detail", "适配专辑信息"),
                                    [name, audios] { lyric_service::searchQAlbum(name, audios); }),
  };
  // The chosen number is ignored, because the entries bring their own actions.
  popup_menu::showPopupMenu(anchor, entries, [](std::optional<int>) {});
}
