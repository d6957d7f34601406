#pragma once

// The page shape of an online collection (a Netease album or top list, a
// Bilibili video's parts): a header as high as the now-playing panel is wide
// (plus 16 below) with the 240 cover, the name and the description (two
// lines each, plain text) and the more / favourite / play buttons, over the
// tracks in collection rows. Nothing here asks a service: the page that
// uses it loads the tracks and hands them over with `setTracks`.
//
// - The cover carries `heroTag`, so the router flies the tapped tile's cover
//   into it.
// - The buttons do nothing while there are no tracks (a failed load leaves
//   the header alone). The more button opens the menu `menu` builds
//   (`basicEntries` when none: "下一首播放", "加入播放列表" and "收藏到歌单"
//   with its card at (104, 240)); the chosen entry acts, the menu's result
//   is ignored.
// - The heart marks or unmarks all tracks (detail_parts::ActionRow); the
//   page's tracks take the new flags, and so does a row's own heart for its
//   track (no database view re-delivers an online list), so the header's
//   heart and the rows agree. The face follows the library's update flag.
// - A double click on a row plays the list from that row; the play button
//   drags the whole list (feedback album_page's dragWidget), a row its track.
// - The list's top and bottom edges fade.
// - `addAboveButtons` puts a widget right above the buttons, below the free
//   height the description takes (the video page's tag strip).
//
// UI thread only.

#include "database/records.h"
#include "ui/kit/material/menu.h"

#include <QList>
#include <QWidget>

#include <functional>

class CollectListView;
class QVBoxLayout;
namespace kit {
class Image;
class Text;
}  // namespace kit
namespace detail_parts {
class ActionRow;
}

class OnlineDetail : public QWidget {
  Q_OBJECT
 public:
  struct Card {
    QString name;
    QString cover;
    QString description;
    QString heroTag;
  };
  // Object names of the header's parts, so a page names its own (tests and
  // the tour find them by these).
  struct Names {
    QString page;
    QString header = QStringLiteral("albumHeader");
    QString cover = QStringLiteral("albumCover");
    QString title = QStringLiteral("albumName");
    QString description = QStringLiteral("albumDescription");
  };
  // `cardOffset`: where "收藏到歌单" puts its card, from the anchor.
  using MenuEntries =
      std::function<QList<kit::PopupMenuItem>(QWidget* anchor, const QList<Audio>& tracks, QPointF cardOffset)>;

  OnlineDetail(QString routeName, Card card, Names names, MenuEntries menu = {}, QWidget* parent = nullptr);

  void setTracks(QList<Audio> tracks);
  const QList<Audio>& tracks() const { return tracks_; }
  const Card& card() const { return card_; }
  const QString& routeName() const { return routeName_; }
  CollectListView* list() const { return list_; }
  detail_parts::ActionRow* actions() const { return actions_; }
  kit::Image* coverImage() const { return cover_; }

  void addAboveButtons(QWidget* widget);
  // Opens the menu at the more button (tests open it too); nothing without tracks.
  void openMenu();

  // The three entries every online collection's menu has, in order.
  static QList<kit::PopupMenuItem> basicEntries(QWidget* anchor, const QList<Audio>& tracks, QPointF cardOffset);

 private:
  QString routeName_;
  Card card_;
  MenuEntries menu_;
  QList<Audio> tracks_;
  CollectListView* list_ = nullptr;
  kit::Image* cover_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* buttonsGap_ = nullptr;
  detail_parts::ActionRow* actions_ = nullptr;
};
