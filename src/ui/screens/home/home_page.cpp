/*
 * Stacks the banner, the music bar and a host whose builder swaps in the library page the bar has
 * chosen. The builder watches the providers, while makeChosenPage only reads them, so it is the
 * builder's watches that bring a change of choice onto the screen. The page itself is built by
 * route name through the registry.
 */
#include "ui/screens/home/home_page.h"

#include "ui/shared/routers/router_view.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/screens/home/banner_widget.h"
#include "ui/screens/home/library_pages.h"
#include "ui/screens/home/local_page.h"
#include "ui/screens/home/music_bar.h"
#include "ui/shared/supply/supply.h"

#include <QVBoxLayout>

QWidget* makeChosenPage() {
  switch (musicBarProvider().read()) {
    case MusicType::genre: return new GenrePage;
    case MusicType::online: return new PluginMusicPage(pluginTabProvider().read());
    case MusicType::artist: return makeArtistPage();
    case MusicType::album: return makeAlbumPage();
    case MusicType::local: return new LocalPage;
    default: return new MusicPage(musicBarProvider().read());
  }
}

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HomePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new BannerWidget);
  layout->addSpacing(16);
  layout->addWidget(new MusicBar);
  layout->addSpacing(8);
  chosen_ = new Consumer([](lumo::Ref& ref) -> QWidget* {
    const MusicType type = ref.watch(musicBarProvider());
    // The drive tab counts only under the online choice, so picking a drive does not rebuild
    // another kind of page.
    if (type == MusicType::online) ref.watch(pluginTabProvider());
    return supply::buildFade(makeChosenPage());
  });
  chosen_->setObjectName(QStringLiteral("chosenPage"));
  layout->addWidget(chosen_, 1);
}

void registerHomePage() {
  pageRegistry().insert(QStringLiteral("HomePage"), [](const RouteState&) { return new HomePage; });
}
