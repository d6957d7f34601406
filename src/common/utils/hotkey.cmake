# The player's keyboard shortcuts (in the window and system-wide).
lumo_library(lumo_hotkey
  SOURCES
    hotkey.cpp
  LINK lumo_utils lumo_global_hotkeys lumo_play Qt6::Gui)
