# The favourites card of the home banner and the favourites page.
lumo_library(lumo_favorite_page WIDGETS
  SOURCES
    favorite_widget.cpp
  LINK lumo_page_state lumo_kit Qt6::Widgets)
