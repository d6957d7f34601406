#pragma once

// The page of one video (`BilibiliAlbumDetail`, route
// "bilibili_ablum_detail"): the video of `bilibiliProvider` when the page is
// made, its cover (flying from the card), title, description, the inert tag
// chips and the more / favourite / play buttons over the video's parts in
// collection rows. The parts are asked for once, when the page is made;
// until they come (or when the request fails) the page shows the header
// with its buttons disabled and no rows.
//
// Videos have no artist page: "查看艺人" is shown disabled, in the header's
// menu and in the rows'.
//
// UI thread only.

#include "sources/online/bilibili_service.h"
#include "database/records.h"

#include <QWidget>

class CollectListView;
class QScrollArea;
namespace kit {
class Text;
}
namespace detail_parts {
class ActionRow;
}

class BilibiliAlbumDetail : public QWidget {
  Q_OBJECT
 public:
  explicit BilibiliAlbumDetail(QString routeName, QWidget* parent = nullptr);

  // The video shown, none when the page was opened without one.
  const std::optional<bilibili_service::BilibiliItem>& item() const { return item_; }
  const QList<Audio>& tracks() const { return tracks_; }
  CollectListView* list() const { return list_; }
  detail_parts::ActionRow* actions() const { return actions_; }
  QScrollArea* tagStrip() const { return tags_; }

  // Opens the video's menu at the more button (tests open it too).
  void openMenu();

 Q_SIGNALS:
  // The parts arrived (or the request failed: then with none).
  void loaded();

 private:
  void setTracks(QList<Audio> tracks);

  QString routeName_;
  std::optional<bilibili_service::BilibiliItem> item_;
  QList<Audio> tracks_;
  CollectListView* list_ = nullptr;
  detail_parts::ActionRow* actions_ = nullptr;
  QScrollArea* tags_ = nullptr;
};
