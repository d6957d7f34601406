# The play queue's paint, scroll and locate, and the open panel's CPU share.
add_executable(bench_play_list ${CMAKE_CURRENT_LIST_DIR}/play_list_bench.cpp)
target_link_libraries(bench_play_list PRIVATE lumo_screens Qt6::Widgets)
target_include_directories(bench_play_list PRIVATE ${CMAKE_SOURCE_DIR}/bench)
