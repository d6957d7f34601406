add_executable(lumo-music ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(lumo-music PRIVATE lumo_utils Qt6::Widgets)
