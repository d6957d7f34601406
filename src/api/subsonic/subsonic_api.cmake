lumo_library(lumo_subsonic_api
  SOURCES
    subsonic_request.cpp
    subsonic_client.cpp
  LINK lumo_utils Qt6::Core Qt6::Network Qt6::Concurrent QCoro6::Core)
target_compile_definitions(lumo_subsonic_api PRIVATE LUMO_VERSION="${PROJECT_VERSION}")
