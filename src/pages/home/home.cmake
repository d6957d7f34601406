# The home page: the music bar, and the library pages it chooses between.
lumo_library(lumo_home_pages WIDGETS
  SOURCES
    music_bar.cpp
    library_pages.cpp
    local_page.cpp
    home_page.cpp
  LINK lumo_track_grid lumo_common_widgets lumo_scan lumo_desktop lumo_router_view lumo_router lumo_widgets_base lumo_library_views
       lumo_audio_service lumo_sources lumo_kit lumo_supply lumo_supply_core lumo_utils Qt6::Widgets)
