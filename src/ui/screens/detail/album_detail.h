#pragma once

// The page of one album (`AlbumDetail`): the cover, the name, the artists,
// the figures line, the genres and the more / favourite / play buttons over
// the album's tracks in collection rows. The album is the one
// `library::albumProvider` holds when the page is made; the page follows
// the album's tracks (the library's, again after every change of them, or a
// media server's once) and stays open when they all go.
//
// UI thread only.

#include "foundation/state.h"
#include "database/models.h"
#include "database/records.h"

#include <QWidget>

class CollectListView;
namespace kit {
class Text;
}
namespace detail_parts {
class ActionRow;
}

class AlbumDetail : public QWidget {
  Q_OBJECT
 public:
  explicit AlbumDetail(QString routeName, QWidget* parent = nullptr);
  ~AlbumDetail() override;

  const QString& routeName() const { return routeName_; }
  const Album& album() const { return album_; }
  // The key of the album's tracks: "" for "未知专辑", else the album's id.
  const QString& key() const { return key_; }
  const QList<Audio>& audios() const { return audios_; }
  CollectListView* list() const { return list_; }
  detail_parts::ActionRow* actions() const { return actions_; }

  // Opens the album menu at the more button (tests open it too).
  void openMenu();

 private:
  void setAudios(QList<Audio> audios);

  QString routeName_;
  Album album_;
  QString key_;
  QList<Audio> audios_;
  CollectListView* list_ = nullptr;
  kit::Text *artists_ = nullptr, *figures_ = nullptr, *genres_ = nullptr;
  detail_parts::ActionRow* actions_ = nullptr;
  lumo::StreamSubscription subscription_;
};
