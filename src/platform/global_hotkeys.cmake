# System-wide hotkeys: X11 (xcb) on Linux, Carbon on macOS, a logged no-op
# elsewhere.
lumo_library(lumo_global_hotkeys
  SOURCES
    global_hotkeys.cpp
  LINK lumo_utils Qt6::Gui)

pkg_check_modules(XCB_KEYS IMPORTED_TARGET xcb xcb-keysyms)
if(APPLE)
  target_sources(lumo_global_hotkeys PRIVATE ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_mac.cpp)
  target_link_libraries(lumo_global_hotkeys PUBLIC "-framework Carbon")
elseif(XCB_KEYS_FOUND)
  target_sources(lumo_global_hotkeys PRIVATE ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_x11.cpp)
  target_link_libraries(lumo_global_hotkeys PRIVATE PkgConfig::XCB_KEYS)
  target_compile_definitions(lumo_global_hotkeys PRIVATE LUMO_HAVE_XCB)
else()
  message(STATUS "xcb-keysyms not found: system-wide hotkeys are a no-op in this build")
endif()
