# The Qt widget implementations of the host interfaces of platform/: the
# window host, the tray, the screens, the X11 window state and the folder
# chooser.
lumo_library(lumo_ui_platform WIDGETS
  SOURCES
    qt_window_host.cpp
    qt_tray.cpp
    qt_screens.cpp
    x11_window_state.cpp
    folder_chooser.cpp
  LINK lumo_platform lumo_foundation Qt6::Widgets)

pkg_check_modules(XCB IMPORTED_TARGET xcb xcb-keysyms)
if(XCB_FOUND AND NOT APPLE)
  target_link_libraries(lumo_ui_platform PRIVATE PkgConfig::XCB)
  target_compile_definitions(lumo_ui_platform PRIVATE LUMO_HAVE_XCB)
endif()
