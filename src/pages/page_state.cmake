# The small pieces of screen state that several screens share (which
# settings page is open, the search box and its text, the favourites flag),
# below every screen so each can read them without linking the others.
lumo_library(lumo_page_state
  SOURCES
    desktop/setting_state.cpp
    search/search_state.cpp
    favorite/favorite_state.cpp
  LINK lumo_utils Qt6::Core)
