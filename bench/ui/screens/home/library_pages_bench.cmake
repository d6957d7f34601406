if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
# The library pages: the all-tracks and album pages' first frames, a letter
# change, and scrolling while covers load; the all-tracks page in the
# program itself (its driven build) under a private X server.
add_executable(bench_library_pages ${CMAKE_CURRENT_LIST_DIR}/library_pages_bench.cpp
  ${CMAKE_SOURCE_DIR}/bench/support/driven_program.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp)
target_link_libraries(bench_library_pages PRIVATE lumo_screens lumo_database lumo_platform Qt6::Widgets Qt6::Test
  PkgConfig::X11)
target_include_directories(bench_library_pages PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(bench_library_pages PRIVATE LUMO_DRIVEN="$<TARGET_FILE:lumo-bench-driven>")
add_dependencies(bench_library_pages lumo-bench-driven)
