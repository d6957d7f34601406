# Music sources: the plugin catalogue, browse path and dispatch with the
# start-up restores (plugin_*), the media-server interface and lookups
# (source_service), the Navidrome, Subsonic, Emby and Jellyfin services
# (media_server/), the link resolvers by source type (link_resolver.h), the
# playback clients the player asks (playback_clients.h), the cloud drives
# (cloud/: their shared pattern, Alist, WebDAV, Baidu netdisk, 123pan, Aliyun
# drive and Quark, each with its link resolution), and the
# online services' start-up calls (online/).
lumo_library(lumo_sources
  SOURCES
    plugin_item.cpp
    plugin_switches.cpp
    oauth_app.cpp
    plugin_path.cpp
    plugin_service.cpp
    source_service.cpp
    source_toast.cpp
    playback_clients.cpp
    media_server/media_server_account.cpp
    link_resolver.cpp
    media_server/media_server_streams.cpp
    media_server/subsonic_family_service.cpp
    cloud/cloud_drive.cpp
    cloud/alist_service.cpp
    cloud/webdav_service.cpp
    cloud/webdav_links.cpp
    cloud/baidu_service.cpp
    cloud/baidu_links.cpp
    cloud/pan123_service.cpp
    cloud/pan123_links.cpp
    cloud/aliyun_service.cpp
    cloud/aliyun_links.cpp
    cloud/quark_service.cpp
    cloud/quark_links.cpp
    media_server/media_browser_service.cpp
    online/online_start.cpp
    online/tile_generators.cpp
    online/netease_page_answers.cpp
    online/netease_service.cpp
    online/bilibili_service.cpp
  LINK lumo_foundation lumo_database lumo_api Qt6::Core Qt6::Concurrent QCoro6::Core)

# The OAuth applications' credentials (README: "云盘应用凭据"), given to the
# one file that reads them; a setting of the same name overrides each.
set(LUMO_BAIDU_CLIENT_ID "" CACHE STRING "Baidu netdisk OAuth client id (AppKey)")
set(LUMO_BAIDU_CLIENT_SECRET "" CACHE STRING "Baidu netdisk OAuth client secret (SecretKey)")
set(LUMO_ALIYUN_CLIENT_ID "" CACHE STRING "Aliyun drive OAuth client id")
set(LUMO_ALIYUN_CLIENT_SECRET "" CACHE STRING "Aliyun drive OAuth client secret")
mark_as_advanced(LUMO_BAIDU_CLIENT_SECRET LUMO_ALIYUN_CLIENT_SECRET)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/oauth_app.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "LUMO_BAIDU_CLIENT_ID=\"${LUMO_BAIDU_CLIENT_ID}\""
  "LUMO_BAIDU_CLIENT_SECRET=\"${LUMO_BAIDU_CLIENT_SECRET}\""
  "LUMO_ALIYUN_CLIENT_ID=\"${LUMO_ALIYUN_CLIENT_ID}\""
  "LUMO_ALIYUN_CLIENT_SECRET=\"${LUMO_ALIYUN_CLIENT_SECRET}\"")
