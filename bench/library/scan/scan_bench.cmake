# The scan benchmark and the generator of its tagged library.
if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
add_executable(bench_scan ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp
  ${CMAKE_SOURCE_DIR}/bench/support/driven_program.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp)
target_link_libraries(bench_scan PRIVATE lumo_library lumo_platform PkgConfig::X11)
target_include_directories(bench_scan PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
# The add in the program itself runs the benchmarks' build of the player.
target_compile_definitions(bench_scan PRIVATE LUMO_DRIVEN="$<TARGET_FILE:lumo-bench-driven>")
add_dependencies(bench_scan lumo-bench-driven)

add_executable(lumo-bench-make-library
  ${CMAKE_CURRENT_LIST_DIR}/make_library.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tagged_audio.cpp)
target_include_directories(lumo-bench-make-library PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo-bench-make-library PRIVATE Qt6::Gui PkgConfig::TAGLIB)
target_link_libraries(bench_scan PRIVATE PkgConfig::TAGLIB)
