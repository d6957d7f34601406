lumo_library(lumo_lyrics
  SOURCES
    lyric.cpp
    lrc.cpp
    krc.cpp
    qrc.cpp
    lyric_tool.cpp
  LINK lumo_utils Qt6::Core)
