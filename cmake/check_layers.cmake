cmake_minimum_required(VERSION 3.25)
# cmake -DLUMO_SRC=<src folder> -P cmake/check_layers.cmake
# Fails, naming each file and line, when a file includes a layer that its
# own layer may not use (the table is cmake/layers.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
if(NOT LUMO_SRC)
  get_filename_component(LUMO_SRC ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
endif()
lumo_check_includes(${LUMO_SRC} offences)
if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "Includes against the layer table (cmake/layers.cmake):\n${text}")
endif()
message(STATUS "Includes keep to the layer table")
