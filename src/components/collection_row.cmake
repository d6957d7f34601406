# The track rows of the album and artist pages (and the online detail pages).
lumo_library(lumo_collection_row WIDGETS
  SOURCES
    collection_row.cpp
  LINK lumo_track_grid lumo_track_payload lumo_playlist_components lumo_common_widgets lumo_play
       lumo_library_views lumo_kit lumo_supply lumo_supply_core lumo_theme lumo_utils Qt6::Widgets QCoro6::Core)
