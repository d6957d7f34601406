pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

add_library(lumo_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_home.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fresh_profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopback_only.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xvfb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window.cpp)
target_include_directories(lumo_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(lumo_test_support PRIVATE LUMO_SOURCE_DIR_FALLBACK="${CMAKE_SOURCE_DIR}"
  LUMO_BUILD_DIR_FALLBACK="${CMAKE_BINARY_DIR}")
# Where tests/fixtures/fixtures.cmake makes the audio fixtures.
target_compile_definitions(lumo_test_support PUBLIC LUMO_AUDIO_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures/audio")
target_link_libraries(lumo_test_support PUBLIC lumo_foundation Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test
  QCoro6::Core GTest::gtest GTest::gmock PkgConfig::X11)
# Debian's supysonic behind a token shim, for the real-server tests.
add_library(lumo_supysonic_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/supysonic_peer.cpp)
target_include_directories(lumo_supysonic_peer PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(lumo_supysonic_peer PRIVATE LUMO_SUPYSONIC_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/supysonic_peer.py")
target_link_libraries(lumo_supysonic_peer PUBLIC lumo_test_support lumo_tagged_audio)
# Debian's rclone serving WebDAV, for the WebDAV drive's tests.
add_library(lumo_rclone_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/rclone_peer.cpp)
target_include_directories(lumo_rclone_peer PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_rclone_peer PUBLIC lumo_test_support)

# The Emby and Jellyfin test server, for the API, source and wiring tests.
add_library(lumo_media_browser_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/media_browser_fixture.cpp)
target_include_directories(lumo_media_browser_fixture PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_media_browser_fixture PUBLIC lumo_test_support)

# Loopback HTTPS servers shaped like the Baidu netdisk open API, 123pan's web
# interface, the Aliyun drive open API and the Quark web and API hosts, for the
# drive and wiring tests.
add_library(lumo_drive_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/drive_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/aliyun_quark_fixtures.cpp)
target_include_directories(lumo_drive_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_drive_fixtures PUBLIC lumo_test_support lumo_foundation)

# A WebDAV server behind Digest authentication only, for the drive and wiring tests.
add_library(lumo_digest_dav STATIC ${CMAKE_CURRENT_LIST_DIR}/digest_dav.cpp)
target_include_directories(lumo_digest_dav PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_digest_dav PUBLIC lumo_test_support)

# Compressed reply bodies (gzip, deflate, brotli) for fixtures.
add_library(lumo_compress_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/compress.cpp)
target_include_directories(lumo_compress_fixture PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_compress_fixture PUBLIC Qt6::Core ZLIB::ZLIB PkgConfig::BROTLIENC)
