#include "ui/screens/netease/nete_album_detail.h"

#include "foundation/log.h"
#include "sources/online/netease_service.h"

#include <QPointer>

namespace {
OnlineDetail::Card cardOf(const NeteAlbum& album) {
  return {album.name, album.cover, album.description, QString::number(album.id)};
}
NeteAlbum openCard() { return netease_service::neteAlbumProvider().read().value_or(NeteAlbum{}); }
}  // namespace

NeteAlbumDetail::NeteAlbumDetail(QString routeName, QWidget* parent)
    : OnlineDetail(std::move(routeName), cardOf(openCard()), {.page = QStringLiteral("NeteAlbumDetail")}, {}, parent),
      album_(openCard()) {
  // A bare route (no card tapped yet) shows an empty page and asks nothing.
  if (netease_service::neteAlbumProvider().read()) load();
  else loaded_ = true;
}

QCoro::Task<> NeteAlbumDetail::load() {
  QPointer<NeteAlbumDetail> self(this);
  const NeteAlbum card = album_;
  QList<Audio> tracks;
  try {
    if (card.type == int(netease_service::Feed::toplist)) {
      auto items = netease_service::getNeteListItems(card.id);
      tracks = co_await std::move(items);
    } else {
      auto songs = netease_service::getNeteAlbums(card, 0);
      tracks = co_await std::move(songs);
    }
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("The tracks of Netease card %1 failed: %2").arg(card.id).arg(QString::fromUtf8(e.what())));
  }
  if (!self) co_return;
  loaded_ = true;
  setTracks(std::move(tracks));
}
