# The now-playing pieces other screens reuse: the playing indicator, the seek
# block, the cover overlay and the video surface.
lumo_library(lumo_playlist_components WIDGETS
  SOURCES
    play_wave.cpp
    play_seek_widget.cpp
    playop_widget.cpp
    video_widget.cpp
  LINK lumo_gestures lumo_play lumo_library_views lumo_platform lumo_router lumo_lyrics lumo_kit lumo_supply lumo_supply_core lumo_theme lumo_utils
       Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets QCoro6::Core)
