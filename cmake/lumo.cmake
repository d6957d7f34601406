# Small helpers shared by the target fragments.
#
#   lumo_library(<name> [WIDGETS] SOURCES ... [LINK ...])
#     The library (static; shared where LUMO_LIBRARY_TYPE says) of the folder its fragment stands in (one folder, one
#     library, one layer: see cmake/layers.cmake). Sources are given relative
#     to that folder. The library's headers are reached as "<folder>/<file>.h"
#     (the folder relative to src/) through an include root of its own, which
#     holds that folder alone: a file sees the headers of its own library and
#     of the libraries it links, nothing else.
#     Logic libraries must not pass WIDGETS and must not link Qt6::Widgets;
#     lumo_check_layering() at the end of the configure step enforces it.
#
#   lumo_test(<name> [X_SERVER] SOURCES ... [LINK ...])
#     A GoogleTest executable with the shared test main (offscreen platform,
#     temporary home), registered with ctest through gtest_discover_tests.
#     X_SERVER: its tests start private X servers; ctest runs them one at a
#     time so concurrent servers never race for a display number.
#     Its tests carry the executable's name as their ctest label, and
#     <build>/test_sources.txt lists each executable with its sources, so
#     scripts/test can run the executables a change touched (ctest -L).

# STATIC for the program as it is shipped (Release); SHARED for the test
# builds (Debug, and the sanitizer build, which is Debug too), so their two
# hundred test executables each link only their own objects instead of a
# copy of the whole program: seconds instead of minutes, and a few GB of
# disk instead of twenty.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(LUMO_DEFAULT_LIBRARY_TYPE SHARED)
else()
  set(LUMO_DEFAULT_LIBRARY_TYPE STATIC)
endif()
set(LUMO_LIBRARY_TYPE ${LUMO_DEFAULT_LIBRARY_TYPE} CACHE STRING "STATIC or SHARED: how the layer libraries are built")
set_property(CACHE LUMO_LIBRARY_TYPE PROPERTY STRINGS STATIC SHARED)

# Installed, the player's own modules (the tag module; the layer libraries
# of a shared build) sit in <libdir>/lumo-music, found by their path from
# <bindir>, so an installed tree can be moved whole.
include(GNUInstallDirs)
set(LUMO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/lumo-music)
file(RELATIVE_PATH LUMO_PRIVATE_LIBDIR_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${LUMO_PRIVATE_LIBDIR})
if(LUMO_LIBRARY_TYPE STREQUAL SHARED)
  set(CMAKE_INSTALL_RPATH "$ORIGIN;$ORIGIN/${LUMO_PRIVATE_LIBDIR_FROM_BIN}")
endif()

set_property(GLOBAL PROPERTY LUMO_LOGIC_LIBRARIES "")
file(WRITE ${CMAKE_BINARY_DIR}/test_sources.txt "")

function(lumo_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  set(sources "")
  foreach(s IN LISTS ARG_SOURCES)
    if(IS_ABSOLUTE "${s}")
      list(APPEND sources "${s}")
    else()
      list(APPEND sources "${CMAKE_CURRENT_LIST_DIR}/${s}")
    endif()
  endforeach()
  add_library(${name} ${LUMO_LIBRARY_TYPE} ${sources})
  if(LUMO_LIBRARY_TYPE STREQUAL SHARED)
    install(TARGETS ${name} LIBRARY DESTINATION ${LUMO_PRIVATE_LIBDIR})
  endif()
  # <build>/include_roots/<name>/<folder> is a link to the library's folder.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  if(NOT ARG_WIDGETS)
    set_property(GLOBAL APPEND PROPERTY LUMO_LOGIC_LIBRARIES ${name})
  endif()
endfunction()

function(lumo_test name)
  cmake_parse_arguments(ARG "X_SERVER" "" "SOURCES;LINK" ${ARGN})
  set(sources "")
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND sources "${CMAKE_CURRENT_LIST_DIR}/${s}")
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE lumo_test_support ${ARG_LINK} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(listed "")
  foreach(s IN LISTS sources)
    get_filename_component(a ${s} ABSOLUTE)
    file(RELATIVE_PATH r ${CMAKE_SOURCE_DIR} ${a})
    string(APPEND listed " ${r}")
  endforeach()
  file(APPEND ${CMAKE_BINARY_DIR}/test_sources.txt "${name}${listed}\n")
  set(lock "")
  if(ARG_X_SERVER)
    set(lock RESOURCE_LOCK x_server)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} ENVIRONMENT "LUMO_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMO_BUILD_DIR=${CMAKE_BINARY_DIR}" ${lock})
endfunction()

# Logic libraries build and test without QtWidgets: fail the configure step
# when one of them links it directly.
function(lumo_check_layering)
  get_property(libs GLOBAL PROPERTY LUMO_LOGIC_LIBRARIES)
  foreach(lib IN LISTS libs)
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(links AND "Qt6::Widgets" IN_LIST links)
      message(FATAL_ERROR "${lib} is a logic library and must not link Qt6::Widgets")
    endif()
  endforeach()
endfunction()
