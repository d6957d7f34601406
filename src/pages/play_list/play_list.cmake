# The now-playing panel, the play queue view with its rows, the save field
# and the queue overlay.
lumo_library(lumo_play_list_page WIDGETS
  SOURCES
    playlist_widget.cpp
    save_playlist.cpp
    playlist_view.cpp
    playlist_page.cpp
    playlist_button.cpp
  LINK lumo_gestures lumo_playlist_components lumo_track_payload lumo_common_widgets lumo_widgets_base lumo_library_views
       lumo_play lumo_database lumo_kit lumo_supply lumo_supply_core lumo_router lumo_utils Qt6::Widgets)
