# Library database benchmark (not part of ctest).
add_executable(database_bench ${CMAKE_CURRENT_LIST_DIR}/database_bench.cpp)
target_link_libraries(database_bench PRIVATE lumo_database Qt6::Test)
