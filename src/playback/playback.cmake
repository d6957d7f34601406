# Playback: the player over libmpv, the current track and the play queue,
# source resolution, volume, the side-car lyric journal, and the player as
# the screens see it (play_link).
lumo_library(lumo_playback
  SOURCES
    audio_player.cpp
    play_service.cpp
    play_sources.cpp
    sidecar_lyric.cpp
    volume.cpp
    play_link.cpp
  LINK lumo_foundation lumo_platform lumo_database lumo_sources Qt6::Core Qt6::Gui QCoro6::Core)
