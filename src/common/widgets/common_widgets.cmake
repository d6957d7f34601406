# The app's common controls: the popup menu with its add-to-track-list card,
# the A-Z column, smooth wheel scrolling, the name dialog, folder and file
# tiles, and the base of the long list views.
lumo_library(lumo_common_widgets WIDGETS
  SOURCES
    overlay_entry.cpp
    popup_menu.cpp
    draggable_scrollbar.cpp
    smooth_scroll.cpp
    text_field_dialog.cpp
    dir_widget.cpp
    list_view.cpp
    edge_fade.cpp
  LINK lumo_kit lumo_supply_core lumo_library_views lumo_database lumo_utils Qt6::Widgets QCoro6::Core)
