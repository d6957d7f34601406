#include "app/shell_app.h"

#include "app/root.h"
#include "common/routers/router.h"
#include "common/routers/router_view.h"
#include "common/utils/theme.h"
#include "pages/desk_app.h"
#include "pages/desktop/stand_ins.h"
#include "services/play_hooks.h"
#include "services/play_service.h"

namespace ShellApp {

void install(platform::WindowHost* window, platform::Screens* screens) {
  DeskApp::setHost({window, screens});
  DeskApp::registerPage();
  stand_ins::registerPages();
  // The tray's "播放/暂停" reaches the player through this hook.
  play_hooks::playOrPause() = [] { play_service::playOrPause(); };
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
