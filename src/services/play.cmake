lumo_library(lumo_play
  SOURCES
    audio_player.cpp
    play_service.cpp
    play_sources.cpp
    sidecar_lyric.cpp
    volume.cpp
  LINK lumo_utils PkgConfig::MPV Qt6::Core Qt6::Gui QCoro6::Core)
