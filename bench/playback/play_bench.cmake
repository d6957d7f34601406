lumo_driven_bench(bench_play BARE_PLAYER
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp ${CMAKE_SOURCE_DIR}/tests/support/compress.cpp
  LINK lumo_playback lumo_sources lumo_database lumo_platform Qt6::Core Qt6::Network PkgConfig::MPV ZLIB::ZLIB
    PkgConfig::BROTLIENC)
