# Media-server listing speed (see the README's benchmark section).
add_executable(bench_sources
  ${CMAKE_CURRENT_LIST_DIR}/sources_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/http_fixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/subsonic_fixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/media_browser_fixture.cpp)
target_include_directories(bench_sources PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_sources PRIVATE lumo_sources Qt6::Network)
# Scanning a WebDAV drive (rclone) into its list (see the README's benchmark section).
add_executable(bench_cloud_scan
  ${CMAKE_CURRENT_LIST_DIR}/cloud_scan_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/rclone_peer.cpp)
target_include_directories(bench_cloud_scan PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_cloud_scan PRIVATE lumo_sources Qt6::Network Qt6::Test)
# A Netease album feed served from the database (see the README's benchmark section).
add_executable(bench_netease_feed ${CMAKE_CURRENT_LIST_DIR}/netease_feed_bench.cpp)
target_include_directories(bench_netease_feed PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_netease_feed PRIVATE lumo_sources)
