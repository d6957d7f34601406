add_executable(bench_play ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp)
target_link_libraries(bench_play PRIVATE lumo_playback lumo_database lumo_platform Qt6::Core PkgConfig::MPV)
target_include_directories(bench_play PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
