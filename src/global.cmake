lumo_library(lumo_global
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/global.cpp
  LINK lumo_utils lumo_platform lumo_startup_services lumo_control_kit)
