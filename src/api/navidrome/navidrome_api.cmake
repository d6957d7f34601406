lumo_library(lumo_navidrome_api
  SOURCES
    navidrome_client.cpp
  LINK lumo_subsonic_api)
