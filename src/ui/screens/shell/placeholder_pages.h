#pragma once

// The pages of the route tables whose screens are not built yet (the online
// services' pages): each is a named, empty page, so that every route
// resolves. A screen that lands registers its real page under the same name
// in `pageRegistry()` (ui/shared/routers/router_view.h), and this registers
// nothing for it any more.

namespace placeholder_pages {

// Registers a placeholder for every page name of both route tables that has
// no page yet. Run after the real pages are registered.
void registerUnbuiltPages();

}  // namespace placeholder_pages
