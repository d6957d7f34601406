#include "app/root.h"

#include "foundation/app_state.h"
#include "foundation/language.h"
#include "ui/kit/theme.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/widgets/toast_layer.h"
#include "sources/plugin_service.h"
#include "foundation/log.h"

#include <QLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace Root {

lumo::Seam<ApplicationBuilder>& applicationBuilder() {
  static lumo::Seam<ApplicationBuilder> builder([](lumo::Ref&) { return new QWidget; });
  return builder;
}

QWidget* build(lumo::Ref& ref) {
  // Not awaited: its own guard keeps it from restoring twice.
  plugin_service::pluginInit();
  lumo::scaffoldRef() = &ref;
  ref.watch(appStateProvider());
  QWidget* app = (*applicationBuilder())(ref);
  app->setLocale(language::localeFor(language::current()));
  return app;
}

QWidget* rootLayer(lumo::Ref&) {
  Theme::instance().apply(mainTheme());
  auto* view = new RouterView(rootRouter());
  view->setObjectName(QStringLiteral("rootLayer"));
  // The seed colour follows the playing cover, so it changes with many
  // tracks: a new colour or brightness repaints the screens (every painter
  // reads the scheme and follows Theme::changed) instead of rebuilding
  // them, which would drop scroll positions, typed text and open panels.
  const auto restyle = [](const auto&) { Theme::instance().apply(mainTheme()); };
  colorProvider().watch(view, restyle);
  brightnessProvider().watch(view, restyle);
  return view;
}

Consumer* startInterface(QWidget* window) {
  auto* layout = window->layout();
  if (!layout) {
    layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  auto* root = new Consumer(&Root::build, window);
  root->setObjectName(QStringLiteral("root"));
  layout->addWidget(root);
  new ToastLayer(window);
  return root;
}

}  // namespace Root
