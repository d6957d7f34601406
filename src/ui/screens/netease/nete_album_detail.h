#pragma once

// The detail page of a Netease card (`NeteAlbumDetail`), one per feed page
// as its child route "nete_ablum_detail". The card is the one
// `neteAlbumProvider` holds when the page is made (the tiles set it before
// they navigate, and the router makes the page anew on back and forward, so
// it shows the card tapped last). Its tracks are loaded once: a top list
// (type 2) through getNeteListItems, an album through getNeteAlbums. Above
// the header's buttons the page says how the load goes (object name
// "loadStatus"): a loading indicator while it runs; after a failure what
// failed ("无法连接 网易云音乐：连接超时") and "重试", which loads again, the
// buttons disabled meanwhile; nothing once the tracks are there.
//
// The page itself is the shared online collection page (OnlineDetail) with
// the three-entry menu.
//
// UI thread only.

#include "database/records.h"
#include "ui/screens/detail/online_detail.h"

#include <QCoroTask>
#include <QPointer>

class NeteAlbumDetail : public OnlineDetail {
  Q_OBJECT
 public:
  explicit NeteAlbumDetail(QString routeName, QWidget* parent = nullptr);

  const NeteAlbum& album() const { return album_; }
  bool isLoaded() const { return loaded_; }
  // What the status line says: empty while loading or once loaded.
  QString failureText() const { return failure_; }
  QWidget* statusView() const { return status_; }

 private:
  QCoro::Task<> load();
  void showStatus(QWidget* content);

  NeteAlbum album_;
  bool loaded_ = false;
  QString failure_;
  QWidget* status_ = nullptr;
  QPointer<QWidget> statusContent_;
};
