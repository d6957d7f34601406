# The benchmarks' build of the player: the program with a driver attached
# (bench_driver.h), which the screen and page benchmarks start on a private
# X server; and the bare player they measure it against.
add_executable(lumo-bench-driven
  ${CMAKE_SOURCE_DIR}/src/app/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_driver.cpp
  ${CMAKE_SOURCE_DIR}/assets/system.qrc)
target_compile_definitions(lumo-bench-driven PRIVATE LUMO_BENCH_DRIVER LUMO_VERSION="${PROJECT_VERSION}")
target_include_directories(lumo-bench-driven PRIVATE ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(lumo-bench-driven PRIVATE lumo_app Qt6::Widgets)

add_executable(lumo-bench-bare-player ${CMAKE_CURRENT_LIST_DIR}/bare_player.cpp)
target_link_libraries(lumo-bench-bare-player PRIVATE Qt6::Core PkgConfig::MPV)

# A benchmark that starts the driven program on a private X server: its own
# SOURCES and LINK libraries, with the driven program's harness, and the
# program it drives (LUMO_DRIVEN); BARE_PLAYER adds the bare player
# (LUMO_BARE_PLAYER).
if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
function(lumo_driven_bench name)
  cmake_parse_arguments(arg "BARE_PLAYER" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${arg_SOURCES}
    ${CMAKE_SOURCE_DIR}/bench/support/driven_program.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp ${CMAKE_SOURCE_DIR}/tests/support/fresh_profile.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/x11_window.cpp)
  target_link_libraries(${name} PRIVATE ${arg_LINK} PkgConfig::X11)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE LUMO_DRIVEN="$<TARGET_FILE:lumo-bench-driven>")
  add_dependencies(${name} lumo-bench-driven)
  if(arg_BARE_PLAYER)
    target_compile_definitions(${name} PRIVATE LUMO_BARE_PLAYER="$<TARGET_FILE:lumo-bench-bare-player>")
    add_dependencies(${name} lumo-bench-bare-player)
  endif()
endfunction()
