# The application: start-up (its order in startup.cpp, the program's own
# first steps in global.cpp), every seam filled in one place (wiring.cpp),
# the root with its toast layer and the root layer (root.cpp); and the
# executable.
lumo_library(lumo_app WIDGETS
  SOURCES
    global.cpp
    startup.cpp
    root.cpp
    wiring.cpp
    online_clients.cpp
  LINK lumo_screens lumo_ui_shared lumo_kit lumo_ui_platform lumo_library lumo_playback lumo_lyrics lumo_sources
       lumo_database lumo_platform lumo_foundation Qt6::Widgets)

add_executable(lumo-music
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_SOURCE_DIR}/assets/system.qrc)
target_link_libraries(lumo-music PRIVATE lumo_app Qt6::Widgets)
target_compile_definitions(lumo-music PRIVATE LUMO_VERSION="${PROJECT_VERSION}")

# `cmake --install`: the player, its tag module (library.cmake), and the
# desktop entry with its icon, by the freedesktop.org conventions, so the
# player shows in the desktop's menu. The translations are inside the program.
install(TARGETS lumo-music RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/lumo-music.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/system/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME lumo-music.svg)

# The screenshot tour: this program with a driver that visits every view
# (tools/tour, scripts/tour), and in its smoke mode opens and closes every
# panel with the pointer (scripts/smoke); built with everything so a change
# that breaks it shows at once.
add_executable(lumo-tour
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/tour/tour.cpp
  ${CMAKE_SOURCE_DIR}/tools/tour/tour_stops.cpp
  ${CMAKE_SOURCE_DIR}/tools/tour/pointer.cpp
  ${CMAKE_SOURCE_DIR}/tools/tour/visible_text.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp
  ${CMAKE_SOURCE_DIR}/assets/system.qrc)
target_compile_definitions(lumo-tour PRIVATE LUMO_TOUR LUMO_VERSION="${PROJECT_VERSION}")
target_include_directories(lumo-tour PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo-tour PRIVATE lumo_app Qt6::Widgets Qt6::Test)
