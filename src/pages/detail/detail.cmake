# The album and artist pages of every list route.
lumo_library(lumo_detail_pages WIDGETS
  SOURCES
    detail_parts.cpp
    album_swiper.cpp
    album_detail.cpp
    artist_detail.cpp
    detail_pages.cpp
  LINK lumo_collection_row lumo_track_grid lumo_album_match lumo_common_widgets lumo_router_view lumo_router lumo_play
       lumo_library_views lumo_kit lumo_supply lumo_supply_core lumo_theme lumo_utils Qt6::Widgets QCoro6::Core)
