#pragma once

// The cover tiles of the Netease grids: `NeteAlbumWidget` (an album of the
// popular, light-side or dark-side feed) and `NeteToplistWidget` (a top
// list). Both show the card's cover only, with no title, and a 36 x 36 play
// button in the middle that fades in while the pointer is over the tile
// (over the current animation length; at once at speed 0). The button plays
// the card's tracks in place of the queue; a tap on the tile (acting on the
// release) makes the card `neteAlbumProvider`'s and opens the detail route
// of the tile's page, tag + "nete_ablum_detail".
//
// The cover carries the card's id as its hero tag, so the router can fly it
// into the detail page's header.
//
// UI thread only.

#include "database/records.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace kit {
class Button;
class Image;
}  // namespace kit

class NeteCardTile : public QWidget {
  Q_OBJECT
 public:
  const NeteAlbum& album() const { return album_; }
  const QString& tag() const { return tag_; }
  kit::Button* playButton() const { return play_; }
  kit::Image* cover() const { return cover_; }
  // The play button's opacity now (0 hidden .. 1 shown).
  double playOpacity() const { return opacity_; }

  // The tap: the card becomes the open one and its detail route is shown.
  void open();

 protected:
  NeteCardTile(NeteAlbum album, QString tag, std::function<void(const NeteAlbum&)> play, QWidget* parent);
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void hover(bool in);
  void applyOpacity(double value);

  NeteAlbum album_;
  QString tag_;
  kit::Image* cover_ = nullptr;
  kit::Button* play_ = nullptr;
  QVariantAnimation fade_;
  double opacity_ = 0;
  bool pressed_ = false;
};

// An album card; `tag` is its page's route: "popular", "light_side" or
// "dark_side". Play: netease_service::playNete.
class NeteAlbumWidget : public NeteCardTile {
  Q_OBJECT
 public:
  NeteAlbumWidget(NeteAlbum album, QString tag, QWidget* parent = nullptr);
};

// A top-list card of the "toplist" page. Play: netease_service::playList.
class NeteToplistWidget : public NeteCardTile {
  Q_OBJECT
 public:
  explicit NeteToplistWidget(NeteAlbum album, QWidget* parent = nullptr);
};
