add_executable(bench_image_cache ${CMAKE_CURRENT_LIST_DIR}/image_cache_bench.cpp)
target_link_libraries(bench_image_cache PRIVATE lumo_kit Qt6::Gui Qt6::Concurrent)
target_include_directories(bench_image_cache PRIVATE ${CMAKE_SOURCE_DIR}/bench)
