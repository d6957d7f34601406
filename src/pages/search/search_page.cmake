# The search results page and the track sections it shares with the
# favourites page.
lumo_library(lumo_search_page WIDGETS
  SOURCES
    search_page.cpp
  LINK lumo_track_grid lumo_common_widgets lumo_page_state lumo_router_view lumo_library_views lumo_kit lumo_supply
       lumo_supply_core lumo_utils Qt6::Widgets)
