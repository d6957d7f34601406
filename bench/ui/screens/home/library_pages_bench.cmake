# The library pages: the all-tracks and album pages' first frames, a letter
# change, and scrolling while covers load; the all-tracks page in the
# program itself (its driven build) under a private X server.
lumo_driven_bench(bench_library_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_pages_bench.cpp
  LINK lumo_screens lumo_database lumo_platform Qt6::Widgets Qt6::Test)
