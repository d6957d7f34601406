add_executable(image_cache_bench ${CMAKE_CURRENT_LIST_DIR}/image_cache_bench.cpp)
target_link_libraries(image_cache_bench PRIVATE lumo_control_kit Qt6::Gui)
