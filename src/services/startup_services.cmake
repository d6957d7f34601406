# What start-up calls in the services. plugin_service and online_start are
# placeholders that the music-source and online-service libraries replace.
lumo_library(lumo_startup_services
  SOURCES
    online_start.cpp
  LINK lumo_utils lumo_sources QCoro6::Core)
