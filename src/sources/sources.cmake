# Music sources: the plugin catalogue, browse path and dispatch with the
# start-up restores (plugin_*), the media-server interface and lookups
# (source_service), the Navidrome, Subsonic, Emby and Jellyfin services
# (media_server/), the playback clients the player asks (playback_clients.h),
# the cloud drives (cloud/: their shared pattern, Alist and WebDAV), and the
# online services' start-up calls (online/).
lumo_library(lumo_sources
  SOURCES
    plugin_item.cpp
    plugin_path.cpp
    plugin_service.cpp
    source_service.cpp
    source_toast.cpp
    playback_clients.cpp
    media_server/media_server_streams.cpp
    media_server/subsonic_family_service.cpp
    cloud/cloud_drive.cpp
    cloud/alist_service.cpp
    cloud/webdav_service.cpp
    media_server/media_browser_service.cpp
    online/online_start.cpp
    online/bilibili_service.cpp
  LINK lumo_foundation lumo_database lumo_api Qt6::Core Qt6::Concurrent QCoro6::Core)
