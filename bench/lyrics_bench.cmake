add_executable(lyrics_bench ${CMAKE_CURRENT_LIST_DIR}/lyrics_bench.cpp)
target_link_libraries(lyrics_bench PRIVATE lumo_lyrics)
