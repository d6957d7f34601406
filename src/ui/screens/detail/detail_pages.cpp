/*
 * Puts two factories into the page registry; each call builds a new page and hands it the name
 * held in the route state.
 */
#include "ui/screens/detail/detail_pages.h"

#include "ui/shared/routers/router_view.h"
#include "ui/screens/detail/album_detail.h"
#include "ui/screens/detail/artist_detail.h"

void registerDetailPages() {
  pageRegistry().insert(QStringLiteral("AlbumDetail"),
                        [](const RouteState& state) { return new AlbumDetail(state.name); });
  pageRegistry().insert(QStringLiteral("ArtistDetail"),
                        [](const RouteState& state) { return new ArtistDetail(state.name); });
}
