# The Netease popular page: laying out 100 tiles, and its first frame once
# the feed's cards are there (see the README's benchmark section).
add_executable(bench_popular_page ${CMAKE_CURRENT_LIST_DIR}/popular_page_bench.cpp)
target_include_directories(bench_popular_page PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_popular_page PRIVATE lumo_screens Qt6::Widgets)
