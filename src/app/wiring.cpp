#include "app/wiring.h"

#include "common/utils/log.h"
#include "common/utils/play_link.h"
#include "common/utils/theme.h"
#include "components/desktop/playlist/video_widget.h"
#include "services/library/library_state.h"
#include "services/local_paths.h"
#include "services/lyric_service.h"
#include "services/play_hooks.h"
#include "services/play_service.h"
#include "supply/color_by_image.h"

#include <QCoroTask>

namespace App {
namespace {

// The cover's palette gives the theme its seed while "colorMode" is 4.
QCoro::Task<> followCoverColour(QString cover) {
  try {
    const auto swatch = co_await colorByImage(cover);
    colorProvider().set(swatch);
  } catch (const std::exception& error) {
    Log::e(QStringLiteral("cover colour of %1: %2").arg(cover, QString::fromUtf8(error.what())));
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
  static PlayerPort port;
  library::installPlayback(&port);
  setPlaybackHooks({[]() -> std::optional<QString> { return lumo::playProvider().read().file; },
                    [] { play_service::stop(); }});
  play_hooks::playOrPause() = [] { play_service::playOrPause(); };
  play_service::setControls({[] { play_service::play(); }, [] { play_service::pause(); },
                             [](qint64 positionMs) { play_service::seek(positionMs); }});
  auto& hooks = play_service::hooks();
  hooks.updateLyric = [](const QString& hash) { lyric_service::updateLyric(hash); };
  hooks.colorByImage = [](const QString& cover) { followCoverColour(cover); };
  // A second engine handle per opened video; libmpv is reached only when a
  // video is opened, long after the window shows.
  hooks.video = std::make_shared<VideoSurfaces>();
}

}  // namespace App
