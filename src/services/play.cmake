lumo_library(lumo_play
  SOURCES
    audio_player.cpp
    play_service.cpp
    volume.cpp
  LINK lumo_utils PkgConfig::MPV Qt6::Core Qt6::Gui)
