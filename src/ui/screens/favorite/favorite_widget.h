#pragma once

// The favourites card of the home banner and the favourites page.
//
// `FavoriteWidget` (160 px square) shows the favourites picture with the
// number of favourite tracks (library and Alist list) rolling as it changes.
// While the pointer is over the card a play button fades in: a click makes
// the favourites the queue from the first, a drag carries them to the queue
// view ("My Favorite"). A click anywhere else opens the page "favorite".
//
// `FavoritePage` (route "/favorite") lists the favourite library tracks
// ("喜爱的音乐") over the favourite tracks of the Alist list ("喜爱的Alist");
// an empty list leaves its section out.
//
// UI thread only.

#include "foundation/state.h"
#include "database/records.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace kit {
class AnimateCounter;
class Button;
}  // namespace kit

namespace search_page {
class TrackSection;
class SectionList;
}  // namespace search_page

class FavoriteWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FavoriteWidget(QWidget* parent = nullptr);
  ~FavoriteWidget() override;

  const QList<Audio>& favorites() const { return favorites_; }
  kit::Button* playButton() const { return play_; }
  kit::AnimateCounter* counter() const { return counter_; }
  // The play button's opacity (0 hidden .. 1 shown).
  double playOpacity() const;
  // The loading or error view shown instead of the count, or null.
  QWidget* stateView() const { return stateView_; }

  static constexpr int kSide = 160;

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState(QWidget* view);
  void showFavorites(const QList<Audio>& tracks);
  void hover(bool in);
  void makeCounter(int value);

  QList<Audio> favorites_;
  QWidget* picture_;
  kit::AnimateCounter* counter_ = nullptr;
  bool counted_ = false;
  kit::Button* play_;
  QGraphicsOpacityEffect* playOpacity_;
  QVariantAnimation hover_;
  QPointer<QWidget> stateView_;
  bool pressed_ = false;
  QPoint buttonPress_;
  bool buttonPressed_ = false;
  lumo::StreamSubscription sub_;
};

class FavoritePage : public QWidget {
  Q_OBJECT
 public:
  explicit FavoritePage(QWidget* parent = nullptr);
  search_page::TrackSection* musicSection() const { return music_; }
  search_page::TrackSection* alistSection() const { return alist_; }
  search_page::SectionList* list() const { return list_; }

 private:
  search_page::SectionList* list_;
  search_page::TrackSection* music_;
  search_page::TrackSection* alist_;
};

// Registers the page under "FavoritePage".
void registerFavoritePage();
