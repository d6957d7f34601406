# Shared view builders: the pure part (formats, user agents, palette, the
# cover colour, text styles, the corner radius) and the widget builders.
lumo_library(lumo_supply_core
  SOURCES
    track_summary.cpp
    user_agents.cpp
    radius.cpp
    palette.cpp
    color_by_image.cpp
    text_styles.cpp
  LINK lumo_utils lumo_control_kit lumo_theme Qt6::Gui QCoro6::Core)

lumo_library(lumo_supply WIDGETS
  SOURCES
    supply.cpp
  LINK lumo_supply_core lumo_kit Qt6::Widgets)
