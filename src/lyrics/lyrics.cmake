# Lyrics: the line and word models with the LRC, KRC and QRC parsers and the
# current-line lookup (LyricTool), the lyric service with its cache, and the
# seams of the online lyric and album searches with the searches that fill
# them (through the online clients of api/).
lumo_library(lumo_lyrics
  SOURCES
    lyric.cpp
    lrc.cpp
    krc.cpp
    krc_language.cpp
    qrc.cpp
    lyric_tool.cpp
    lyric_service.cpp
    lyric_search.cpp
    album_match.cpp
    online_lyric_search.cpp
    online_calls.cpp
    qq_des.cpp
    lyric_decode.cpp
  LINK lumo_foundation lumo_database lumo_api ZLIB::ZLIB Qt6::Core Qt6::Concurrent QCoro6::Core)
