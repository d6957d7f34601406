/*
 * Adds two factories to the page registry, keyed by page name; each builds a new page from the
 * name in its route state.
 */
#include "pages/detail/detail_pages.h"

#include "common/routers/router_view.h"
#include "pages/detail/album_detail.h"
#include "pages/detail/artist_detail.h"

void registerDetailPages() {
  pageRegistry().insert(QStringLiteral("AlbumDetail"),
                        [](const RouteState& state) { return new AlbumDetail(state.name); });
  pageRegistry().insert(QStringLiteral("ArtistDetail"),
                        [](const RouteState& state) { return new ArtistDetail(state.name); });
}
