# The window shell (the page at "/" of the root layer).
lumo_library(lumo_desk_app WIDGETS
  SOURCES
    desk_app.cpp
  LINK lumo_desktop lumo_hotkey lumo_window_tool lumo_router_view lumo_gesture_widgets lumo_widgets_base lumo_kit
       lumo_play Qt6::Widgets)
