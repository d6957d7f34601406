#include "app/shell_app.h"

#include "app/root.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/kit/theme.h"
#include "ui/kit/material/app_theme.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/screens/shell/stand_ins.h"
#include "ui/screens/detail/detail_pages.h"
#include "ui/screens/favorite/favorite_widget.h"
#include "ui/screens/home/home_page.h"
#include "ui/screens/setting/setting_details.h"
#include "ui/screens/lyric/full_screen.h"
#include "ui/screens/lyric/lyric_page.h"
#include "ui/screens/search/search_page.h"
#include "library/library_state.h"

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
