lumo_test(directory_watcher_test SOURCES directory_watcher_test.cpp LINK lumo_platform)
lumo_test(key_store_test SOURCES key_store_test.cpp LINK lumo_platform)
lumo_test(documents_folder_test SOURCES documents_folder_test.cpp LINK lumo_platform)
lumo_test(global_hotkeys_test X_SERVER SOURCES global_hotkeys_test.cpp)
lumo_test(mpv_library_test SOURCES mpv_library_test.cpp LINK lumo_platform)
lumo_test(url_opener_test SOURCES url_opener_test.cpp LINK lumo_platform)

# System-wide hotkeys on a private X server, through a probe program.
add_executable(global_hotkeys_probe ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_probe.cpp)
target_link_libraries(global_hotkeys_probe PRIVATE lumo_platform Qt6::Gui)
add_dependencies(global_hotkeys_test global_hotkeys_probe)
target_compile_definitions(global_hotkeys_test PRIVATE LUMO_PROBE_PATH="$<TARGET_FILE:global_hotkeys_probe>")
