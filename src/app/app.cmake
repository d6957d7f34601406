# Start-up and the application root (widgets), and the executable.
lumo_library(lumo_app_core WIDGETS
  SOURCES
    startup.cpp
    root.cpp
  LINK lumo_global lumo_platform_ui lumo_widgets_base lumo_startup_services lumo_audio_service Qt6::Widgets)

add_executable(lumo-music
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wiring.cpp
  ${CMAKE_SOURCE_DIR}/assets/system.qrc)
target_link_libraries(lumo-music PRIVATE lumo_app_core lumo_shell_app lumo_playlist_components lumo_play lumo_library_views lumo_audio_service lumo_lyric_service lumo_supply_core lumo_theme Qt6::Widgets)
