add_executable(bench_list_view ${CMAKE_CURRENT_LIST_DIR}/list_view_bench.cpp)
target_link_libraries(bench_list_view PRIVATE lumo_ui_shared lumo_kit Qt6::Widgets)
target_include_directories(bench_list_view PRIVATE ${CMAKE_SOURCE_DIR}/bench)
