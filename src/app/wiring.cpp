#include "app/wiring.h"

#include "common/utils/log.h"
#include "common/utils/play_link.h"
#include "common/utils/theme.h"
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

}  // namespace

void connectServices() {
  play_hooks::playOrPause() = [] { play_service::playOrPause(); };
  play_service::setControls({[] { play_service::play(); }, [] { play_service::pause(); },
                             [](qint64 positionMs) { play_service::seek(positionMs); }});
  auto& hooks = play_service::hooks();
  hooks.updateLyric = [](const QString& hash) { lyric_service::updateLyric(hash); };
  hooks.colorByImage = [](const QString& cover) { followCoverColour(cover); };
}

}  // namespace App
