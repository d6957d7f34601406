#include "app/wiring.h"

#include "foundation/log.h"
#include "playback/play_link.h"
#include "ui/kit/theme.h"
#include "foundation/toast.h"
#include "ui/screens/now_playing/video_widget.h"
#include "ui/kit/control_kit/image_cache.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/local_paths.h"
#include "lyrics/lyric_service.h"
#include "playback/play_service.h"
#include "sources/media_server/media_server_streams.h"
#include "sources/source_service.h"
#include "ui/shared/supply/color_by_image.h"

#include <QCoroTask>

namespace App {
namespace {

// Older versions stored account secrets in the clear: seal them now.
QCoro::Task<> sealOldSecrets() {
  try {
    co_await Database::instance().sealStoredSecrets();
  } catch (const std::exception& error) {
    Log::e(QStringLiteral("Cannot seal the stored account secrets: %1").arg(QString::fromUtf8(error.what())));
  }
}

// The library views and actions reach the current track and the queue
// through this port (they are tested with an in-memory one).
class PlayerPort final : public library::PlaybackPort {
 public:
  Audio current() const override { return lumo::playProvider().read(); }
  QList<Audio> queue() const override { return lumo::playListProvider().read(); }
  void setCurrent(const Audio& track, bool update) override {
    lumo::playProvider().notifier().set(track, update);
  }
  void updateCurrent(const Audio& track) override { lumo::playProvider().notifier().update(track); }
  void setQueue(const QList<Audio>& tracks, bool update) override {
    lumo::playListProvider().notifier().set(tracks, update);
  }
};

}  // namespace

void connectServices() {
  // A library file that cannot be opened gives empty lists: say why, once.
  Database::instance().setOnOpenFailed([](const QString& file, const QString&) {
    Toast::show(QStringLiteral("无法打开音乐库文件：%1").arg(file), 5000);
  });
  sealOldSecrets();  // not awaited
  static PlayerPort port;
  library::installPlayback(&port);
  setPlaybackHooks({[]() -> std::optional<QString> { return lumo::playProvider().read().file; },
                    [] { play_service::stop(); }});
  // The kit's play button and the tray reach the player through these.
  play_service::setControls({[] { play_service::play(); }, [] { play_service::pause(); },
                             [](qint64 positionMs) { play_service::seek(positionMs); },
                             [] { play_service::playOrPause(); }});
  auto& hooks = play_service::hooks();
  hooks.updateLyric = [](const QString& hash) { lyric_service::updateLyric(hash); };
  hooks.colorByImage = [](const QString& cover) { followCoverColour(cover); };
  // Media-server rows keep their links without credentials: the live client
  // of the link's own server signs them when the player or the image cache
  // fetches them.
  source::playbackClients().mediaServers = std::make_shared<MediaServerStreamSigner>();
  ImageCache::instance().setLinkSigner([](const QString& link) { return source_service::signedCoverLink(link); });
  // A second engine handle per opened video; libmpv is reached only when a
  // video is opened, long after the window shows.
  hooks.video = std::make_shared<VideoSurfaces>();
}

}  // namespace App
