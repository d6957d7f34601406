# Start-up benchmark: the player against a bare Qt Widgets window with
# content, on a private X server (not part of ctest).
add_executable(lumo-bench-minimal-window ${CMAKE_CURRENT_LIST_DIR}/minimal_window.cpp)
target_link_libraries(lumo-bench-minimal-window PRIVATE Qt6::Widgets)

if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
add_executable(bench_startup
  ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_content.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp)
target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_startup PRIVATE lumo_database lumo_platform Qt6::Core SQLite::SQLite3 PkgConfig::X11 PkgConfig::XEXT)
target_compile_definitions(bench_startup PRIVATE LUMO_APP="$<TARGET_FILE:lumo-music>"
  LUMO_MINIMAL_WINDOW="$<TARGET_FILE:lumo-bench-minimal-window>")
add_dependencies(bench_startup lumo-music lumo-bench-minimal-window)
