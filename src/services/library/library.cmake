# The library views (merged with the media servers), the library actions and
# the view state the screens share.
lumo_library(lumo_library_views
  SOURCES
    library_state.cpp
    library_views.cpp
    library_actions.cpp
    tracklist_actions.cpp
  LINK lumo_aggregates lumo_sources lumo_database lumo_utils Qt6::Core QCoro6::Core)
