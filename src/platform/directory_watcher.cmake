# Recursive folder watching over QFileSystemWatcher (the local music folders).
lumo_library(lumo_directory_watcher
  SOURCES
    directory_watcher.cpp
  LINK lumo_utils Qt6::Core Qt6::Concurrent)
