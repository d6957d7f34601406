# What every screen stands on: rebuilding trees from providers and the toast
# layer, the common controls (widgets/), the gesture layer (gestures/), the
# routers and their view (routers/), the shared view builders and the cover
# colour (supply/), the screen state several screens share (state/), the
# player's keyboard shortcuts and the window shell's questions.
lumo_library(lumo_ui_shared WIDGETS
  SOURCES
    widgets/consumer.cpp
    widgets/toast_layer.cpp
    widgets/size_ex.cpp
    widgets/overlay_entry.cpp
    widgets/popup_menu.cpp
    widgets/draggable_scrollbar.cpp
    widgets/smooth_scroll.cpp
    widgets/text_field_dialog.cpp
    widgets/dir_widget.cpp
    widgets/list_view.cpp
    widgets/edge_fade.cpp
    widgets/play_button.cpp
    widgets/play_wave.cpp
    gestures/gestures.cpp
    gestures/recognizers.cpp
    gestures/gesture_detector.cpp
    routers/router.cpp
    routers/router_view.cpp
    routers/hero_flight.cpp
    supply/track_summary.cpp
    supply/radius.cpp
    supply/palette.cpp
    supply/color_by_image.cpp
    supply/supply.cpp
    state/setting_state.cpp
    state/search_state.cpp
    state/favorite_state.cpp
    track_payload.cpp
    hotkey.cpp
    window_tool.cpp
  LINK lumo_kit lumo_library lumo_playback lumo_database lumo_platform lumo_foundation
       Qt6::Widgets QCoro6::Core)
