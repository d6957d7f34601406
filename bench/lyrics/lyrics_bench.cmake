add_executable(bench_lyrics ${CMAKE_CURRENT_LIST_DIR}/lyrics_bench.cpp)
target_link_libraries(bench_lyrics PRIVATE lumo_lyrics)
# An online lyric search against delayed loopback stand-ins of the services.
add_executable(bench_lyric_search
  ${CMAKE_CURRENT_LIST_DIR}/lyric_search_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp)
target_include_directories(bench_lyric_search PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_lyric_search PRIVATE lumo_lyrics Qt6::Network)
target_include_directories(bench_lyrics PRIVATE ${CMAKE_SOURCE_DIR}/bench)
