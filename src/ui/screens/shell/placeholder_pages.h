#pragma once

// The pages of the route tables whose screens are not built yet (the online
// services' pages): each is an empty page named after its route's page that
// says, in the theme's muted text colour, that it comes with the online
// services, so that every route resolves. A screen that lands registers its
// real page under the same name in `pageRegistry()`
// (ui/shared/routers/router_view.h), and this registers nothing for it any
// more.

#include <QCoreApplication>
#include <QString>

namespace placeholder_pages {

inline QString comingText() { return QCoreApplication::translate("Shell", "此页面将随在线服务一同推出"); }

// Registers a placeholder for every page name of both route tables that has
// no page yet. Run after the real pages are registered.
void registerUnbuiltPages();

}  // namespace placeholder_pages
