# The home page: the banner of track lists and favourites, the music bar, and
# the library pages it chooses between.
lumo_library(lumo_home_pages WIDGETS
  SOURCES
    music_bar.cpp
    library_pages.cpp
    local_page.cpp
    home_page.cpp
    playlist_swiper.cpp
    tracklist_button.cpp
    banner_widget.cpp
  LINK lumo_favorite_page lumo_album_match lumo_track_payload lumo_track_grid lumo_common_widgets lumo_scan lumo_desktop lumo_router_view lumo_router lumo_widgets_base lumo_library_views
       lumo_audio_service lumo_sources lumo_kit lumo_supply lumo_supply_core lumo_utils Qt6::Widgets)
