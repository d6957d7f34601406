# The search box: the longest UI-thread stall while a query is typed over a
# 100,000-track library, with the page registered for "/search" following it.
add_executable(bench_search_widget ${CMAKE_CURRENT_LIST_DIR}/search_widget_bench.cpp)
target_link_libraries(bench_search_widget PRIVATE lumo_app lumo_screens Qt6::Test)
target_include_directories(bench_search_widget PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
