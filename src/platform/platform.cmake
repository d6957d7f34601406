# Host services behind small interfaces (no widgets here): the documents
# folder, the key store (OS keychain through QtKeychain, key-file fallback,
# memory fake), folder watching, system-wide hotkeys (X11, Carbon, a logged
# no-op elsewhere), opening links, libmpv's loader, process and signal
# handling. The widget implementations of the window, tray and screens are
# in ui/platform.
lumo_library(lumo_platform
  SOURCES
    documents_folder.cpp
    mpv_library.cpp
    process_control.cpp
    quit_signals.cpp
    session_bus.cpp
    key_store.cpp
    directory_watcher.cpp
    listed_tree.h
    global_hotkeys.cpp
    url_opener.cpp
    window_host.h
    screens.h
    tray.h
  LINK lumo_foundation Qt6::Core Qt6::Gui Qt6::Concurrent QCoro6::Core Qt6Keychain::Qt6Keychain)
# libmpv's headers only: the library itself is opened at run time.
target_include_directories(lumo_platform PUBLIC ${MPV_INCLUDE_DIRS})

pkg_check_modules(XCB_KEYS IMPORTED_TARGET xcb xcb-keysyms)
if(APPLE)
  target_sources(lumo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_mac.cpp)
  target_link_libraries(lumo_platform PUBLIC "-framework Carbon")
elseif(XCB_KEYS_FOUND)
  target_sources(lumo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_x11.cpp)
  target_link_libraries(lumo_platform PRIVATE PkgConfig::XCB_KEYS)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/global_hotkeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_x11.cpp PROPERTIES COMPILE_DEFINITIONS LUMO_HAVE_XCB)
else()
  message(STATUS "xcb-keysyms not found: system-wide hotkeys are a no-op in this build")
endif()
