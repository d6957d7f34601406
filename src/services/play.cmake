lumo_library(lumo_play
  SOURCES
    audio_player.cpp
  LINK lumo_utils PkgConfig::MPV Qt6::Core)
