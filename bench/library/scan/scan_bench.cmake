# The scan benchmark and the generator of its tagged library.
# The add in the program itself runs the benchmarks' build of the player.
lumo_driven_bench(bench_scan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp
  LINK lumo_library lumo_platform)

add_executable(lumo-bench-make-library
  ${CMAKE_CURRENT_LIST_DIR}/make_library.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tagged_audio.cpp)
target_include_directories(lumo-bench-make-library PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo-bench-make-library PRIVATE Qt6::Gui PkgConfig::TAGLIB)
target_link_libraries(bench_scan PRIVATE PkgConfig::TAGLIB)
