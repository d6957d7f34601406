# The search results page and the favourites page over a big library.
add_executable(bench_search_page ${CMAKE_CURRENT_LIST_DIR}/search_page_bench.cpp)
target_link_libraries(bench_search_page PRIVATE lumo_screens lumo_platform SQLite::SQLite3 Qt6::Widgets)
target_include_directories(bench_search_page PRIVATE ${CMAKE_SOURCE_DIR}/bench)
