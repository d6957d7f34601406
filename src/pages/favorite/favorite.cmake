# The favourites card of the home banner and the favourites page.
lumo_library(lumo_favorite_page WIDGETS
  SOURCES
    favorite_widget.cpp
  LINK lumo_search_page lumo_track_grid lumo_page_state lumo_router_view lumo_router lumo_library_views lumo_play lumo_kit
       lumo_supply lumo_supply_core lumo_theme Qt6::Widgets)
