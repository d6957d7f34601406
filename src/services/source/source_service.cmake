# The media-server interface the library views merge with, and its lookups.
lumo_library(lumo_source_service
  SOURCES source_service.cpp
  LINK lumo_database lumo_utils Qt6::Core QCoro6::Core)
