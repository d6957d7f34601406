# Media-server listing speed (see the README's benchmark section).
add_executable(sources_bench
  ${CMAKE_CURRENT_LIST_DIR}/sources_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/subsonic_fixture.cpp)
target_include_directories(sources_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sources_bench PRIVATE lumo_sources Qt6::Network)
