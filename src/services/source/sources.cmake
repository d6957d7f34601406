# Music sources: the plugin catalogue and dispatch (services/plugin_*), the
# source interface and the Navidrome and Subsonic services.
lumo_library(lumo_sources
  SOURCES
    ../plugin_item.cpp
    ../plugin_path.cpp
    ../plugin_service.cpp
    source_service.cpp
    media_server_streams.cpp
    source_toast.cpp
    navidrome_service.cpp
    subsonic_service.cpp
  LINK lumo_utils lumo_database lumo_navidrome_api lumo_subsonic_api Qt6::Core Qt6::Concurrent QCoro6::Core)
