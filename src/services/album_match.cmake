# The album matching ("适配专辑信息") the screens call and the online clients install.
lumo_library(lumo_album_match
  SOURCES
    album_match.cpp
  LINK lumo_database lumo_utils Qt6::Core QCoro6::Core)
