#pragma once

// The detail page of a Netease card (`NeteAlbumDetail`), one per feed page
// as its child route "nete_ablum_detail". The card is the one
// `neteAlbumProvider` holds when the page is made (the tiles set it before
// they navigate, and the router makes the page anew on back and forward, so
// it shows the card tapped last). Its tracks are loaded once: a top list
// (type 2) through getNeteListItems, an album through getNeteAlbums; a
// failed load leaves the header alone, its buttons disabled.
//
// The page itself is the shared online collection page (OnlineDetail) with
// the three-entry menu.
//
// UI thread only.

#include "database/records.h"
#include "ui/screens/detail/online_detail.h"

#include <QCoroTask>

class NeteAlbumDetail : public OnlineDetail {
  Q_OBJECT
 public:
  explicit NeteAlbumDetail(QString routeName, QWidget* parent = nullptr);

  const NeteAlbum& album() const { return album_; }
  bool isLoaded() const { return loaded_; }

 private:
  QCoro::Task<> load();

  NeteAlbum album_;
  bool loaded_ = false;
};
