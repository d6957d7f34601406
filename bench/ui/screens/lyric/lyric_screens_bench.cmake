if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
add_executable(bench_lyric_screens ${CMAKE_CURRENT_LIST_DIR}/lyric_screens_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp)
target_link_libraries(bench_lyric_screens PRIVATE lumo_screens Qt6::Widgets PkgConfig::X11)
target_include_directories(bench_lyric_screens PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
