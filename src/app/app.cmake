# Start-up and the application root (widgets), and the executable.
lumo_library(lumo_app_core WIDGETS
  SOURCES
    startup.cpp
    root.cpp
  LINK lumo_global lumo_platform_ui lumo_widgets_base lumo_startup_services lumo_audio_service lumo_theme Qt6::Widgets)

# How the services reach one another at start-up (a library of its own so
# tests can run the program's real wiring).
lumo_library(lumo_wiring WIDGETS
  SOURCES
    wiring.cpp
  LINK lumo_playlist_components lumo_play lumo_sources lumo_startup_services lumo_control_kit lumo_library_views lumo_audio_service lumo_lyric_service lumo_supply_core lumo_theme)

add_executable(lumo-music
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_SOURCE_DIR}/assets/system.qrc)
target_link_libraries(lumo-music PRIVATE lumo_app_core lumo_shell_app lumo_wiring lumo_play lumo_library_views lumo_audio_service lumo_lyric_service lumo_supply_core lumo_theme Qt6::Widgets)
target_compile_definitions(lumo-music PRIVATE LUMO_VERSION="${PROJECT_VERSION}")

# The screenshot tour: this program with a driver that visits every view
# (tools/tour, scripts/tour).
add_executable(lumo-tour EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/tour/tour.cpp
  ${CMAKE_SOURCE_DIR}/tools/tour/tour_stops.cpp
  ${CMAKE_SOURCE_DIR}/assets/system.qrc)
target_compile_definitions(lumo-tour PRIVATE LUMO_TOUR LUMO_VERSION="${PROJECT_VERSION}")
target_include_directories(lumo-tour PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(lumo-tour PRIVATE lumo_app_core lumo_shell_app lumo_wiring lumo_play lumo_library_views lumo_audio_service
  lumo_lyric_service lumo_supply_core lumo_theme lumo_desk_app lumo_database Qt6::Widgets)
