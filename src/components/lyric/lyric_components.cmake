# The lyric line tiles, the lyric list, the top-bar line and the lyric search.
lumo_library(lumo_lyric_components WIDGETS
  SOURCES
    lyric_line_paint.cpp
    lyric_tile.cpp
    lyrics_widget.cpp
    lyric_view.cpp
    lyrics_source_tile.cpp
    lyrics_button.cpp
  LINK lumo_supply lumo_kit lumo_lyric_service lumo_lyrics lumo_play lumo_gestures lumo_gesture_widgets
       lumo_widgets_base lumo_common_widgets lumo_theme Qt6::Widgets)
