# Album, artist, genre and track-list aggregates over the library database.
lumo_library(lumo_aggregates
  SOURCES aggregates.cpp
  LINK lumo_database lumo_utils Qt6::Core QCoro6::Core)
