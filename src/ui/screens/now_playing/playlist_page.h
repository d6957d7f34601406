#pragma once

// The now-playing panel at the right edge of the main window.
//
// Closed it is a 36 px strip holding a column of five round buttons at its
// bottom (queue, previous, play or pause, next, favourite); open it is as
// wide as `playWidthProvider` and shows the queue over the cover, with the
// cover's overlay controls and the buttons turned into a row. The queue
// button flips `openListProvider`; the panel animates over the current
// animation length + 200 ms from wherever it stands, so a second press
// mid-way turns it round. The queue appears only once opening has finished
// and vanishes as soon as closing starts; the overlay controls show while
// the (linear) animation value is above 0.5.
//
// UI thread only.

#include "database/records.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class PlayButton;
class PlayView;
class PlayOpWidget;
namespace kit {
class Button;
class Image;
}  // namespace kit

namespace playlist_page {

inline constexpr int kStripWidth = 36;

// The round 36 px transport button (the kit's), its icon turned by `angle`.
kit::Button* playButton(const QString& icon, std::function<void()> onTap, double angle = 0);

// The centre of button `k` (0 = queue .. 4 = favourite) of the column at
// rotation `r`, in a panel `panelWidth` x `panelHeight`, for the open width `w`.
QPointF buttonCentre(int k, double r, double panelWidth, double panelHeight, double w);

}  // namespace playlist_page

class PlayListPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlayListPage(QWidget* parent = nullptr);

  // Linear animation value: 0 closed, 1 open.
  double raw() const { return raw_; }
  double curved() const;
  bool isRunning() const { return controller_.state() == QAbstractAnimation::Running; }
  PlayView* queue() const { return queue_; }
  PlayOpWidget* overlay() const { return overlay_; }
  QWidget* cover() const { return cover_; }
  kit::Button* queueButton() const { return queueButton_; }
  kit::Button* favoriteButton() const { return favorite_; }
  QWidget* buttonAt(int k) const;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void run(bool open);
  void frame();
  void rebuildCover();
  void rebuildFavorite();
  void rebuildTurnedButtons();

  QVariantAnimation controller_;
  double raw_ = 0;
  double turnedAt_ = -1;
  PlayView* queue_ = nullptr;
  PlayOpWidget* overlay_ = nullptr;
  QWidget* coverHolder_ = nullptr;
  QPointer<QWidget> cover_;
  kit::Button* queueButton_ = nullptr;
  kit::Button* previous_ = nullptr;
  PlayButton* play_ = nullptr;
  kit::Button* next_ = nullptr;
  kit::Button* favorite_ = nullptr;
};
