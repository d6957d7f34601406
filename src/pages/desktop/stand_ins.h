#pragma once

// Stand-ins for the pages, views and providers of the library, settings,
// playback and online screens that the window shell places or calls, until
// those screens exist. Each page is a named, empty page so that every route
// resolves; each provider has the name, type and first value the real one
// will have. Replace an entry by registering the real page under the same
// name in `pageRegistry()` (common/routers/router_view.h) and deleting it
// here.

#include "common/utils/state.h"

#include <QString>
#include <QWidget>

// The settings pages (common "通用信息", meta "音源数据", cache "下载缓存",
// plugin "插件中心", hotkey "快捷操作", about "关于信息").
enum class SettingType { common, meta, cache, plugin, hotkey, about };

namespace search_widget {
// Whether the top bar's search box is expanded.
lumo::StateProvider<bool>& searchProvider();
// The search text.
lumo::StateProvider<QString>& searchQueryProvider();
}  // namespace search_widget

namespace favorite_page {
// The favourites page's flag.
lumo::StateProvider<bool>& favoriteProvider();
}  // namespace favorite_page

namespace stand_ins {

// Registers a stand-in for every page name of both route tables that has
// no page yet.
void registerPages();

// A quiet placeholder view with its name as a tooltip.
QWidget* view(const QString& name, QWidget* parent = nullptr);

}  // namespace stand_ins

// The views the main window places.
QWidget* makeSearchWidget();
QWidget* makeLyricsWidget();
QWidget* makeSettingWidget();
QWidget* makePlayListPage();
