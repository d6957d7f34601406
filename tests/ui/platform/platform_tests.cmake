lumo_test(qt_tray_test SOURCES qt_tray_test.cpp LINK lumo_ui_platform)
lumo_test(qt_window_host_test SOURCES qt_window_host_test.cpp LINK lumo_ui_platform)

# The window's background before its first frame, on a private X server.
if(TARGET PkgConfig::XCB)
  add_executable(window_background_probe ${CMAKE_CURRENT_LIST_DIR}/window_background_probe.cpp)
  target_link_libraries(window_background_probe PRIVATE lumo_ui_platform PkgConfig::XCB)
  lumo_test(window_background_test X_SERVER SOURCES window_background_test.cpp)
  add_dependencies(window_background_test window_background_probe)
  target_compile_definitions(window_background_test PRIVATE LUMO_PROBE_PATH="$<TARGET_FILE:window_background_probe>")
endif()
