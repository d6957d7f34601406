add_executable(bench_lyrics ${CMAKE_CURRENT_LIST_DIR}/lyrics_bench.cpp)
target_link_libraries(bench_lyrics PRIVATE lumo_lyrics)
