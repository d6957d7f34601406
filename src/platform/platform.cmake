# Host services the logic layers need (no widgets here).
lumo_library(lumo_platform
  SOURCES
    documents_folder.cpp
  LINK Qt6::Core)
