#pragma once

// Stand-ins for the pages, views and providers of the library, settings,
// playback and online screens that the window shell places or calls, until
// those screens exist. Each page is a named, empty page so that every route
// resolves; each provider has the name, type and first value the real one
// will have. Replace an entry by registering the real page under the same
// name in `pageRegistry()` (ui/shared/routers/router_view.h) and deleting it
// here.

#include "ui/shared/state/setting_state.h"
#include "ui/shared/state/favorite_state.h"
#include "ui/shared/state/search_state.h"

#include <QString>
#include <QWidget>

namespace stand_ins {

// Registers a stand-in for every page name of both route tables that has
// no page yet.
void registerPages();

// A quiet placeholder view with its name as a tooltip.
QWidget* view(const QString& name, QWidget* parent = nullptr);

}  // namespace stand_ins

// The views the main window places.
QWidget* makeLyricsWidget();
QWidget* makeSettingWidget();
QWidget* makePlayListPage();
