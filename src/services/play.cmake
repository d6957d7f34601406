# The player, the current track and queue, source resolution, volume.
lumo_library(lumo_play
  SOURCES
    audio_player.cpp
    play_service.cpp
    play_sources.cpp
    sidecar_lyric.cpp
    volume.cpp
  LINK lumo_utils lumo_theme lumo_database lumo_platform Qt6::Core Qt6::Gui QCoro6::Core)
