/*
 * Builds the library pages below the music bar: track grids for a genre or a cloud drive, and card
 * pages for albums and artists. The grid pages keep one TrackGridPage and point it at a query
 * again with follow when a provider they watch changes. The card pages instead listen to a stream
 * and hand its lists or errors to the page. The drive page also offers buttons that lead through
 * goPluginSettingPage to the settings route.
 */
#include "ui/screens/home/library_pages.h"

#include "ui/shared/routers/router.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/kit/material/button.h"
#include "ui/screens/home/music_bar.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "sources/plugin_item.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "ui/shared/supply/supply.h"

#include <QCoreApplication>
#include <QVBoxLayout>

GenrePage::GenrePage(QWidget* parent)
    : QWidget(parent),
      tracks_(new TrackGridPage(MusicType::genre, true, [] { return noMusicView(false); })),
      noGenre_(supply::emptyWidget(QStringLiteral("No Genre"))) {
  setObjectName(QStringLiteral("GenrePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tracks_);
  layout->addWidget(noGenre_);
  // Shows the grid or the notice, not both. It is called once by hand below for the list already
  // there.
  auto showGenres = [this](const QList<Genre>& genres) {
    noGenre_->setVisible(genres.isEmpty());
    tracks_->setVisible(!genres.isEmpty());
  };
  library::genreItemsProvider().watch(this, showGenres);
  showGenres(library::genreItemsProvider().read());
  // Reads genre and letter afresh on each call, so a change of either one yields a query with the
  // current value of both.
  auto refollow = [this] {
    tracks_->follow(library::watchGenreAudiosProvider(genreProvider().read(), library::letterProvider().read()));
  };
  genreProvider().watch(this, [refollow](const QString&) { refollow(); });
  followLetter(this, [refollow](const std::optional<QString>&) { refollow(); });
}

QString pluginTypeName(PluginType type) {
  static const QStringList names{QStringLiteral("alist"),  QStringLiteral("webdav"), QStringLiteral("baidu"),
                                 QStringLiteral("aliyun"), QStringLiteral("pan123"), QStringLiteral("quark")};
  // Looked up by enum value, so the list must keep the order of PluginType; a value past the end
  // gives an empty string.
  return names.value(int(type));
}

void goPluginSettingPage(PluginType type) {
  // The drive and its path are set before the route changes, so the page opened there can already
  // read both.
  pluginProvider().set(officialItems().value(int(type)));
  pluginPathProvider().notifier().goTo(chooseProvider(type).read());
  router().go(QStringLiteral("plugin_setting"));
}

namespace {

QWidget* loginButton(PluginType type) {
  auto* button =
      kit::Button::textx(QCoreApplication::translate("Home", "去登录账号"), [type] { goPluginSettingPage(type); });
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(button, 0, Qt::AlignCenter);
  return box;
}

}  // namespace

PluginMusicPage::PluginMusicPage(PluginType type, QWidget* parent)
    : QWidget(parent),
      type_(type),
      tracks_(new TrackGridPage(MusicType::alist, false, [type]() -> QWidget* {
        // The user is looked up when this runs, not when the page is built: without one the view
        // is a login button, with one a notice and a button to the path setting.
        if (!userProvider(type).read()) return loginButton(type);
        auto* button = kit::Button::textx(QCoreApplication::translate("Home", "设置") + pluginTypeName(type) +
                                              QCoreApplication::translate("Home", "路径"),
                                          [type] { goPluginSettingPage(type); });
        return supply::emptyWidget(QStringLiteral("No Music"), button);
      })) {
  setObjectName(QStringLiteral("PluginMusicPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tracks_);
  tracks_->setErrorView([type](const QString&) { return loginButton(type); });
  // Maps the drive to its own music type by offset: a drive with value 2 gets the type two after
  // MusicType::alist. The drives must therefore stand in the same order in both enums.
  const MusicType list = MusicType(int(MusicType::alist) + int(type));
  auto refollow = [this, list] { tracks_->follow(library::watchAudiosProvider(list)); };
  userProvider(type).watch(this, [refollow](const auto&) { refollow(); });
  refollow();
}

namespace {

template <typename T>
QWidget* collectionPage(const QString& name, const QString& route, const QString& empty, lumo::Stream<QList<T>> stream) {
  auto* page = new CollectionPage(route, empty);
  page->setObjectName(name);
  auto sub = std::make_shared<lumo::StreamSubscription>();
  *sub = stream.listen(
      page,
      [page](const QList<T>& items) {
        QList<CollectionGrid::Item> cards;
        cards.reserve(items.size());
        // T must convert to CollectionGrid::Item; an empty list is passed on as well.
        for (const T& item : items) cards.append(item);
        page->showItems(std::move(cards));
      },
      [page](const QString& error) { page->showError(error); });
  return page;
}

}  // namespace

QWidget* makeAlbumPage() {
  return collectionPage(QStringLiteral("AlbumPage"), QStringLiteral("homeablum_detail"),
                        QStringLiteral("No Albums Music"), library::watchAlbumItemsProvider());
}

QWidget* makeArtistPage() {
  return collectionPage(QStringLiteral("ArtistPage"), QStringLiteral("homeartist_detail"),
                        QStringLiteral("No Artists Music"), library::watchArtistItemsProvider());
}
