if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
# The screens that move with the music, in the program itself (its driven
# build) under a private X server, against the bare player.
add_executable(bench_lyric_screens ${CMAKE_CURRENT_LIST_DIR}/lyric_screens_bench.cpp
  ${CMAKE_SOURCE_DIR}/bench/support/driven_program.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp)
target_link_libraries(bench_lyric_screens PRIVATE lumo_database lumo_platform Qt6::Core PkgConfig::X11)
target_include_directories(bench_lyric_screens PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(bench_lyric_screens PRIVATE LUMO_DRIVEN="$<TARGET_FILE:lumo-bench-driven>"
  LUMO_BARE_PLAYER="$<TARGET_FILE:lumo-bench-bare-player>")
add_dependencies(bench_lyric_screens lumo-bench-driven lumo-bench-bare-player)
