# The library pages: the all-tracks and album pages' first frames, a letter
# change, and scrolling while covers load.
add_executable(bench_library_pages ${CMAKE_CURRENT_LIST_DIR}/library_pages_bench.cpp)
target_link_libraries(bench_library_pages PRIVATE lumo_screens lumo_database lumo_platform Qt6::Widgets Qt6::Test)
target_include_directories(bench_library_pages PRIVATE ${CMAKE_SOURCE_DIR}/bench)
