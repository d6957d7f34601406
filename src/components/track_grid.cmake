# The track tile and the track grid of the library screens, with the drag
# feedback of tracks and collections.
lumo_library(lumo_track_grid WIDGETS
  SOURCES
    track_tile.cpp
    track_grid.cpp
    collection_grid.cpp
  LINK lumo_track_payload lumo_playlist_components lumo_common_widgets lumo_page_state lumo_router lumo_play
       lumo_library_views lumo_kit lumo_supply lumo_supply_core lumo_theme lumo_utils Qt6::Widgets QCoro6::Core)
