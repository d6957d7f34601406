cmake_minimum_required(VERSION 3.25)
# cmake -DLUMO_SRC=<src folder> -P cmake/check_layers.cmake
# Fails, naming each file and line, when a file includes a layer that its
# own layer may not use (the table is cmake/layers.cmake), or names a path
# relative to itself; and when screen families include each other in a circle.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
if(NOT LUMO_SRC)
  get_filename_component(LUMO_SRC ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
endif()
lumo_check_includes(${LUMO_SRC} offences)
if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "Includes against the layer table (cmake/layers.cmake):\n${text}")
endif()
lumo_check_screen_families(${LUMO_SRC} cycles)
if(cycles)
  list(JOIN cycles "\n" text)
  message(FATAL_ERROR "Screen families that include each other (ui/screens):\n${text}")
endif()
message(STATUS "Includes keep to the layer table; the screen families form no cycle")
