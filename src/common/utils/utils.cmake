lumo_library(lumo_utils
  SOURCES
    log.cpp
    startup_trace.cpp
    storage.cpp
    cache_file.cpp
    folder_path.cpp
    http.cpp
    origin.cpp
    timer.cpp
    toast.cpp
    app_state.cpp
    state.h
  LINK Qt6::Core Qt6::Gui Qt6::Network QCoro6::Core)
