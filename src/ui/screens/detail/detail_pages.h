#pragma once

// Registers the album and artist pages under "AlbumDetail" and
// "ArtistDetail"; each route makes its own page with the route's name.
void registerDetailPages();
