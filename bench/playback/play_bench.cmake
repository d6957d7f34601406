if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
add_executable(bench_play ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp
  ${CMAKE_SOURCE_DIR}/bench/support/driven_program.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/compress.cpp)
target_link_libraries(bench_play PRIVATE lumo_playback lumo_sources lumo_database lumo_platform Qt6::Core Qt6::Network
  PkgConfig::MPV ZLIB::ZLIB PkgConfig::BROTLIENC PkgConfig::X11)
target_include_directories(bench_play PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(bench_play PRIVATE LUMO_DRIVEN="$<TARGET_FILE:lumo-bench-driven>"
  LUMO_BARE_PLAYER="$<TARGET_FILE:lumo-bench-bare-player>")
add_dependencies(bench_play lumo-bench-driven lumo-bench-bare-player)
