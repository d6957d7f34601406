#pragma once

// The top strip of the home page (`BannerWidget`, 160 px high): the
// track-list card, 16 px, and the favourites card.
//
// The track-list card (`TracklistWidget`) shows the user's track lists one
// at a time: the cover carousel on the left (turning to the next list every
// 8 s through the program's shared debounce slot), a cloud of the shown
// list's titles on the right (each title drags its track; tracks dropped on
// it are added to the shown list), and along the bottom the list chooser,
// the list menu, the heart, the play button and the list's name. With no
// lists it shows the placeholder cover, twelve slogans and "暂无歌单", and
// its buttons do nothing.
//
// The lists come from `library::streamPlaylistItems()`, taken only when
// their number changes (a rename or an album fit reloads them once, as
// their number stays). The shown list is `tracklistIndexProvider`'s, reset
// to 0 when it falls outside new lists; its tracks are read again after a
// drop and after favourites change. The list menu's actions act on the list
// shown when the menu opened (the one the rename dialog names), and the
// carousel waits while the menu or the dialog is open. Rename and delete act
// on the user list of that list's number only; a media server's playlist is
// never renamed or deleted from here.
//
// UI thread only.

#include "foundation/state.h"
#include "ui/screens/home/title_cloud.h"
#include "ui/kit/control_kit/icons.h"
#include "database/models.h"
#include "database/records.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class SonglistSwiper;
class TracklistButton;


// A box in onPrimaryContainer holding an 18 px icon in secondaryContainer;
// without an action it does nothing.
class BannerIconBox : public QWidget {
  Q_OBJECT
 public:
  BannerIconBox(IconData icon, int width, QWidget* parent = nullptr);
  void setIcon(const IconData& icon);
  const IconData& icon() const { return icon_; }
  void setAction(std::function<void()> action);
  bool isActive() const { return bool(action_); }
  void click();
  // A drag that starts on the box (the play button's).
  std::function<void(QWidget* source)> onDrag;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  IconData icon_;
  std::function<void()> action_;
  bool hovered_ = false, pressed_ = false;
  QPoint pressPos_;
};

// The list's name over a gradient, its font shrinking from 20 to 16 px to fit.
class BannerNameBar : public QWidget {
  Q_OBJECT
 public:
  explicit BannerNameBar(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  // The font size the text is drawn at in the bar's width.
  double fittedSize() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

class TracklistWidget : public QWidget {
  Q_OBJECT
 public:
  explicit TracklistWidget(QWidget* parent = nullptr);
  ~TracklistWidget() override;

  const QList<Playlist>& playlists() const { return playlists_; }
  const QList<Audio>& audios() const { return audios_; }
  bool tracksDelivered() const { return delivered_; }
  QStringList covers() const;
  std::optional<Playlist> shownList() const;
  // Every track of the shown list is a favourite (also when it has none).
  bool allFavorite() const;

  SonglistSwiper* swiper() const { return swiper_; }
  TracklistButton* chooser() const { return chooser_; }
  TitleCloud* cloud() const { return cloud_; }
  BannerIconBox* menuButton() const { return menu_; }
  BannerIconBox* favoriteButton() const { return heart_; }
  BannerIconBox* playButton() const { return play_; }
  BannerNameBar* nameBar() const { return name_; }

  // Takes new lists (after the current frame).
  void updateLists(QList<Playlist> lists);
  // Fetches the lists once and takes them.
  void updateData();
  // The chooser's choice: the carousel moves to card j and j is shown.
  void choose(int j);
  // The list menu, and its actions on the list (and its tracks) shown when
  // it opened. The carousel does not turn while the menu or the rename
  // dialog is open.
  void showListMenu();
  void rename(const Playlist& list, const QString& newName);
  void deleteList(const Playlist& list);
  void fitAlbum(const Playlist& list, const QList<Audio>& tracks);
  void addDropped(const QList<Audio>& tracks);

  static constexpr int kTurnMs = 8000;
  static constexpr int kReloadAfterFitMs = 3000;

 Q_SIGNALS:
  // The lists taken, the shown list's tracks delivered (tests wait on them).
  void listsTaken();
  void tracksTaken();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuildForLists();
  void showIndex();
  void loadTracks();
  void scheduleTurn();
  // No turn until `open` (a menu or dialog of the card) is gone.
  void holdTurnWhileOpen(QObject* open);
  void refreshButtons();
  void refreshCloud();
  void layoutChildren();

  QList<Playlist> playlists_;
  QList<Audio> audios_;
  bool delivered_ = false;
  std::optional<Playlist> tracksOf_;  // the list `audios_` came from
  lumo::StreamSubscription listSub_;
  int tracksGeneration_ = 0;
  int holds_ = 0;  // menus and dialogs open
  QWidget* coverHost_ = nullptr;
  SonglistSwiper* swiper_ = nullptr;
  TracklistButton* chooser_ = nullptr;
  TitleCloud* cloud_ = nullptr;
  QWidget* row_ = nullptr;
  BannerIconBox* menu_ = nullptr;
  BannerIconBox* heart_ = nullptr;
  BannerIconBox* play_ = nullptr;
  BannerNameBar* name_ = nullptr;
  QVariantAnimation panelMove_;  // runs while the now-playing panel opens or closes
};

class BannerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit BannerWidget(QWidget* parent = nullptr);
  TracklistWidget* tracklist() const { return tracklist_; }

  static constexpr int kHeight = 160;

 private:
  TracklistWidget* tracklist_;
};
