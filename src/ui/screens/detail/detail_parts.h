#pragma once

// What the album and artist pages share: their figures lines, the row of
// more / favourite / play buttons, and the page body (a track list whose
// first row is the page's header).
//
// UI thread only.

#include "ui/kit/material/button.h"
#include "database/models.h"
#include "database/records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class CollectListView;
namespace detail_parts {

// "2019-06 · 12个音轨 · 国语 / 英语 · 0h 48m".
QString albumFigures(const QList<Audio>& audios);
// "3个专辑 · 41个音轨 · 国语 · 2h 47m"; a figure that is empty (no track
// has a language) is left out with its "·", in both lines.
QString artistFigures(int albumCount, const QList<Audio>& audios);
// The genres line: "未知流派" and each genre, " / " between.
QString genresLine(const QList<Audio>& audios);
// Every track a favourite (an empty list counts as all).
bool allFavorite(const QList<Audio>& audios);

// More, favourite and play, 36 x 36, 12 px apart. None acts while the list
// is empty. Play replaces the queue with the list from its first track and
// drags the whole list with `dragCard` as its feedback. The heart marks every
// track a favourite, or unmarks them all when all were; the row's own tracks
// take the new value at once (`favoritesChanged` hands them on), so a page
// that never reads its tracks again still shows the new state.
class ActionRow : public QWidget {
  Q_OBJECT
 public:
  using MoreAction = std::function<void(QWidget* anchor)>;
  using DragCard = std::function<QWidget*()>;
  ActionRow(MoreAction onMore, DragCard dragCard, QWidget* parent = nullptr);

  void setAudios(QList<Audio> audios);
  kit::Button* moreButton() const { return more_; }
  kit::Button* favoriteButton() const { return favorite_; }
  kit::Button* playButton() const { return play_; }
  const QList<Audio>& audios() const { return audios_; }

 Q_SIGNALS:
  // After a click of the heart: the tracks with their new favourite flags.
  void favoritesChanged(const QList<Audio>& audios);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void setAllFavorite(bool favorite);

  MoreAction onMore_;
  DragCard dragCard_;
  QList<Audio> audios_;
  QPointer<kit::Button> more_, favorite_, play_;
  QPoint pressAt_;
  bool pressed_ = false;
};

// The page's scrolling body: `header` as the first row over the track rows.
// The header is as tall as playWidth plus 16 px and follows playWidth.
CollectListView* makeBody(bool isAlbum, const QString& routeName, QWidget* header);

}  // namespace detail_parts
