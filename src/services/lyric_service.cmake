lumo_library(lumo_lyric_service
  SOURCES
    lyric_service.cpp
    lyric_search.cpp
  LINK lumo_lyrics lumo_utils Qt6::Core Qt6::Concurrent)
