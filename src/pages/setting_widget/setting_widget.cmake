# The volume control and the settings and avatar buttons of the top bar.
lumo_library(lumo_setting_widget WIDGETS
  SOURCES
    setting_widget.cpp
  LINK lumo_playlist_components lumo_play lumo_router lumo_kit lumo_supply lumo_utils Qt6::Widgets)
