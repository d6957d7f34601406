# The Subsonic test server, for the source tests (the benchmarks compile it
# into their own executable, as they have no test main).
add_library(lumo_subsonic_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/subsonic_fixture.cpp)
target_include_directories(lumo_subsonic_fixture PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_subsonic_fixture PUBLIC lumo_test_support)
