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
