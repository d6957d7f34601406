# Library views benchmark (not part of ctest).
add_executable(library_views_bench ${CMAKE_CURRENT_LIST_DIR}/library_views_bench.cpp)
target_link_libraries(library_views_bench PRIVATE lumo_library_views Qt6::Test)
