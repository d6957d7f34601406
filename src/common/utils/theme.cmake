# Colour science, the application theme and the player link the theme reads.
lumo_library(lumo_theme
  SOURCES
    material_color/hct.cpp
    material_color/scheme.cpp
    material_color/swatch.cpp
    theme.cpp
    play_link.cpp
  LINK lumo_utils lumo_control_kit Qt6::Gui)
