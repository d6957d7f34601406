#include "app/shell_app.h"

#include "app/root.h"
#include "common/routers/router.h"
#include "common/routers/router_view.h"
#include "common/utils/theme.h"
#include "kit/material/app_theme.h"
#include "pages/desk_app.h"
#include "pages/desktop/stand_ins.h"
#include "pages/detail/detail_pages.h"
#include "pages/favorite/favorite_widget.h"
#include "pages/home/home_page.h"
#include "pages/setting/setting_details.h"
#include "pages/lyric/full_screen.h"
#include "pages/lyric/lyric_page.h"
#include "pages/search/search_page.h"
#include "services/library/library_state.h"

namespace ShellApp {

void install(platform::WindowHost* window, platform::Screens* screens) {
  // Plain Qt widgets (dialogs, labels, scroll bars) follow the theme too.
  kit::followThemeInApplication();
  DeskApp::setHost({window, screens});
  DeskApp::registerPage();
  registerHomePage();
  registerDetailPages();
  registerFavoritePage();
  registerSearchPage();
  SettingDetails::registerPage();
  LyricsPage::registerPage();
  FullScreen::registerPage();
  stand_ins::registerPages();
  // Album and artist links of the library go to their detail routes with
  // the album or artist as the page's extra value.
  library::setRouteHook([](const QString& route, const library::RouteExtra& extra) { router().go(route, extra); });
  Root::applicationBuilder() = [](lumo::Ref& ref) -> QWidget* {
    // mainTheme reads both; watching them through the root's ref makes a
    // new seed colour or brightness rebuild the application.
    ref.watch(colorProvider());
    ref.watch(brightnessProvider());
    Theme::instance().apply(mainTheme());
    auto* view = new RouterView(rootRouter());
    view->setObjectName(QStringLiteral("rootLayer"));
    return view;
  };
}

}  // namespace ShellApp
