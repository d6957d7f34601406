# The video cache folder: measuring it off the UI thread, clearing it safely.
lumo_library(lumo_cache_folder
  SOURCES
    cache_folder.cpp
  LINK lumo_utils lumo_platform Qt6::Concurrent QCoro6::Core)
