# The full-window pages over the main window: the lyric page and the
# full-screen view.
lumo_library(lumo_lyric_pages WIDGETS
  SOURCES
    pointer_fade.cpp
    lyric_page.cpp
    full_screen.cpp
  LINK lumo_lyric_components lumo_playlist_components lumo_play_list_page lumo_desk_app lumo_router_view lumo_gesture_widgets lumo_widgets_base lumo_window_tool
       lumo_kit lumo_supply lumo_play Qt6::Widgets)
