# Settings screens: UI stall while measuring the video folder, page paint time.
add_executable(bench_setting ${CMAKE_CURRENT_LIST_DIR}/setting_bench.cpp)
target_link_libraries(bench_setting PRIVATE lumo_screens Qt6::Test)
target_include_directories(bench_setting PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
