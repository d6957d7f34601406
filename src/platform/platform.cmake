# Host services the logic layers need (no widgets here).
lumo_library(lumo_platform
  SOURCES
    documents_folder.cpp
    audio_engine.cpp
    quit_signals.cpp
    window_host.h
    tray.h
  LINK lumo_utils Qt6::Core PkgConfig::MPV)

# The Qt implementations of the window and tray (widgets).
lumo_library(lumo_platform_ui WIDGETS
  SOURCES
    qt_window_host.cpp
    qt_tray.cpp
  LINK lumo_platform Qt6::Widgets)
