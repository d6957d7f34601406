lumo_test(qt_tray_test SOURCES qt_tray_test.cpp LINK lumo_platform_ui)

# System-wide hotkeys on a private X server, through a probe program.
add_executable(global_hotkeys_probe ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_probe.cpp)
target_link_libraries(global_hotkeys_probe PRIVATE lumo_global_hotkeys Qt6::Gui)
lumo_test(global_hotkeys_test X_SERVER SOURCES global_hotkeys_test.cpp)
add_dependencies(global_hotkeys_test global_hotkeys_probe)
target_compile_definitions(global_hotkeys_test PRIVATE LUMO_PROBE_PATH="$<TARGET_FILE:global_hotkeys_probe>")
lumo_test(qt_window_host_test SOURCES qt_window_host_test.cpp LINK lumo_platform_ui)
lumo_test(mpv_library_test SOURCES mpv_library_test.cpp LINK lumo_platform)
lumo_test(url_opener_test SOURCES url_opener_test.cpp LINK lumo_url_opener)

# The window's background before its first frame, on a private X server.
if(TARGET PkgConfig::XCB)
add_executable(window_background_probe ${CMAKE_CURRENT_LIST_DIR}/window_background_probe.cpp)
target_link_libraries(window_background_probe PRIVATE lumo_platform_ui PkgConfig::XCB)
lumo_test(window_background_test X_SERVER SOURCES window_background_test.cpp)
add_dependencies(window_background_test window_background_probe)
target_compile_definitions(window_background_test PRIVATE LUMO_PROBE_PATH="$<TARGET_FILE:window_background_probe>")
endif()
