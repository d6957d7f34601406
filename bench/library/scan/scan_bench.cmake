# The scan benchmark and the generator of its tagged library.
add_executable(bench_scan ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp)
target_link_libraries(bench_scan PRIVATE lumo_library lumo_platform)
target_include_directories(bench_scan PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)

add_executable(lumo-bench-make-library
  ${CMAKE_CURRENT_LIST_DIR}/make_library.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tagged_audio.cpp)
target_include_directories(lumo-bench-make-library PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo-bench-make-library PRIVATE Qt6::Gui PkgConfig::TAGLIB)
target_link_libraries(bench_scan PRIVATE PkgConfig::TAGLIB)
