# The main window layout, and the stand-ins for screens not built yet.
lumo_library(lumo_desktop WIDGETS
  SOURCES
    desktop.cpp
    stand_ins.cpp
  LINK lumo_page_state lumo_search_widget lumo_lyric_components lumo_play_list_page lumo_setting_widget lumo_router_view lumo_gesture_widgets lumo_widgets_base lumo_kit lumo_supply_core lumo_theme lumo_platform
       Qt6::Widgets)
