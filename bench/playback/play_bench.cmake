add_executable(bench_play ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/compress.cpp)
target_link_libraries(bench_play PRIVATE lumo_playback lumo_sources lumo_database lumo_platform Qt6::Core Qt6::Network
  PkgConfig::MPV ZLIB::ZLIB PkgConfig::BROTLIENC)
target_include_directories(bench_play PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
