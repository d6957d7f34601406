# The top bar's search box and its history panel.
lumo_library(lumo_search_widget WIDGETS
  SOURCES
    search_widget.cpp
  LINK lumo_page_state lumo_common_widgets lumo_router lumo_supply lumo_supply_core lumo_kit lumo_library_views
       lumo_database lumo_play lumo_theme lumo_utils Qt6::Widgets QCoro6::Core)
