# Host services the logic layers need (no widgets here).
lumo_library(lumo_platform
  SOURCES
    documents_folder.cpp
    mpv_library.cpp
    process_control.cpp
    quit_signals.cpp
    session_bus.cpp
    window_host.h
    screens.h
    tray.h
  LINK lumo_utils Qt6::Core)
# libmpv's headers only: the library itself is opened at run time.
target_include_directories(lumo_platform PUBLIC ${MPV_INCLUDE_DIRS})

# The Qt implementations of the window and tray (widgets).
lumo_library(lumo_platform_ui WIDGETS
  SOURCES
    qt_window_host.cpp
    qt_tray.cpp
    qt_screens.cpp
    x11_window_state.cpp
    folder_chooser.cpp
  LINK lumo_platform Qt6::Widgets)

# Opening folders and web pages with the desktop's handlers.
lumo_library(lumo_url_opener
  SOURCES
    url_opener.cpp
  LINK lumo_utils Qt6::Gui)

pkg_check_modules(XCB IMPORTED_TARGET xcb xcb-keysyms)
if(XCB_FOUND AND NOT APPLE)
  target_link_libraries(lumo_platform_ui PRIVATE PkgConfig::XCB)
  target_compile_definitions(lumo_platform_ui PRIVATE LUMO_HAVE_XCB)
endif()
