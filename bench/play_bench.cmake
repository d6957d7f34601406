add_executable(play_bench ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp)
target_link_libraries(play_bench PRIVATE lumo_play lumo_database lumo_platform lumo_key_store Qt6::Core)
