# The now-playing pieces other screens reuse: the playing indicator, the seek
# block, the cover overlay and the video surface.
lumo_library(lumo_playlist_components WIDGETS
  SOURCES
    play_wave.cpp
  LINK lumo_play lumo_theme lumo_utils Qt6::Widgets)
