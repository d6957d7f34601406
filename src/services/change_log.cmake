# The about page's change log, fetched with the shared HTTP client.
lumo_library(lumo_change_log
  SOURCES
    change_log.cpp
  LINK lumo_utils Qt6::Network QCoro6::Core)
