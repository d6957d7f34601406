# Plugin screens: a 1,000-entry folder in the browser; the scan count's UI cost.
add_executable(bench_plugin ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp)
target_link_libraries(bench_plugin PRIVATE lumo_screens Qt6::Test)
target_include_directories(bench_plugin PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
