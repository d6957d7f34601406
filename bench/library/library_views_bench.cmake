# Library views benchmark (not part of ctest).
add_executable(bench_library_views ${CMAKE_CURRENT_LIST_DIR}/library_views_bench.cpp)
target_link_libraries(bench_library_views PRIVATE lumo_library Qt6::Test)
target_include_directories(bench_library_views PRIVATE ${CMAKE_SOURCE_DIR}/bench)
