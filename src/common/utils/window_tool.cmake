lumo_library(lumo_window_tool
  SOURCES
    window_tool.cpp
  LINK lumo_platform Qt6::Core)
