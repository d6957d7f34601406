# Library database benchmark (not part of ctest).
add_executable(bench_database ${CMAKE_CURRENT_LIST_DIR}/database_bench.cpp)
target_link_libraries(bench_database PRIVATE lumo_database Qt6::Test)
target_include_directories(bench_database PRIVATE ${CMAKE_SOURCE_DIR}/bench)
