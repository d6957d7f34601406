# The screens that move with the music, in the program itself (its driven
# build) under a private X server, against the bare player.
lumo_driven_bench(bench_lyric_screens BARE_PLAYER
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lyric_screens_bench.cpp
  LINK lumo_database lumo_platform Qt6::Core)
