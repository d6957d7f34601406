#pragma once

// The page of one artist (`ArtistDetail`): the name, the figures line, the
// artist's albums as chips and the more / favourite / play buttons beside
// the artist's cover, or, when the tracks carry two album covers or more,
// the `AlbumSwiper` of those covers; under it the artist's tracks in
// collection rows. The artist is the one `library::artistProvider` holds
// when the page is made.
//
// A chip, or a click on the swiper's top card, opens that album under this
// page's route; a swipe makes the new card's album current (its chip
// filled). Swiper positions beyond the albums list (the covers come from the
// tracks, the albums from the album view, and the two need not match) make
// no album current and open nothing.
//
// UI thread only.

#include "foundation/state.h"
#include "ui/screens/detail/album_swiper.h"
#include "database/models.h"
#include "database/records.h"

#include <QPointer>
#include <QWidget>

class CollectListView;
namespace kit {
class Button;
class Text;
}  // namespace kit
namespace detail_parts {
class ActionRow;
}

class ArtistDetail : public QWidget {
  Q_OBJECT
 public:
  explicit ArtistDetail(QString routeName, QWidget* parent = nullptr);
  ~ArtistDetail() override;

  const QString& routeName() const { return routeName_; }
  const Artist& artist() const { return artist_; }
  // "" for "未知艺人", else the artist's id.
  const QString& key() const { return key_; }
  const QList<Audio>& audios() const { return audios_; }
  const QList<Album>& albums() const { return albums_; }
  int currentIndex() const { return currentIndex_; }
  CollectListView* list() const { return list_; }
  detail_parts::ActionRow* actions() const { return actions_; }
  // The swiper while two covers or more are shown, else null.
  AlbumSwiper* swiper() const { return swiper_; }
  // The chips, in album order.
  QList<kit::Button*> chips() const;
  // The artist's own cover while fewer than two covers are shown, else null.
  QWidget* artistCover() const { return artistCover_; }

  // A click on chip `index`; the swiper's tap.
  void chooseAlbum(int index);
  void tapSwiper();
  void openMenu();

 private:
  void setAudios(QList<Audio> audios);
  void setAlbums(QList<Album> albums);
  void rebuildChips();
  void rebuildCovers();
  void swiped(int next);
  QStringList covers() const;

  QString routeName_;
  Artist artist_;
  QString key_;
  QList<Audio> audios_;
  QList<Album> albums_;
  int currentIndex_ = 0;
  CollectListView* list_ = nullptr;
  kit::Text *figures_ = nullptr;
  QWidget* chipBox_ = nullptr;
  QWidget* coverArea_ = nullptr;
  QPointer<AlbumSwiper> swiper_;
  QPointer<QWidget> artistCover_;
  QStringList shownCovers_;
  detail_parts::ActionRow* actions_ = nullptr;
  lumo::StreamSubscription albumSubscription_, audioSubscription_;
};
