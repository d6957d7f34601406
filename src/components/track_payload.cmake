# Tracks dragged between screens: the in-process payload and its private mime type.
lumo_library(lumo_track_payload
  SOURCES
    track_payload.cpp
  LINK lumo_database lumo_utils Qt6::Core QCoro6::Core)
