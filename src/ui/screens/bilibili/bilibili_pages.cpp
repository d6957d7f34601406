/*
 * Hands the page registry a factory that builds a video detail page from the route's name.
 */
#include "ui/screens/bilibili/bilibili_pages.h"

#include "ui/screens/bilibili/bilibili_detail.h"
#include "ui/shared/routers/router_view.h"

void registerBilibiliPages() {
  pageRegistry().insert(QStringLiteral("BilibiliAlbumDetail"),
                        [](const RouteState& state) { return new BilibiliAlbumDetail(state.name); });
}
