cmake_minimum_required(VERSION 3.25)
# cmake -DWORK=<empty folder> -P cmake/check_layers_planted.cmake
# Plants an upward include in a small tree and runs the layer check on it:
# passes only when the check fails and names the planted file and line, and
# accepts the same tree without the plant.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/src/ui/kit/theme.h "#pragma once\n#include \"foundation/log.h\"\n")
file(WRITE ${WORK}/src/foundation/log.h "#pragma once\n")
file(WRITE ${WORK}/src/playback/play_service.cpp "#include \"playback/play_service.h\"\n#include \"database/records.h\"\n")
lumo_check_includes(${WORK}/src clean)
if(clean)
  message(FATAL_ERROR "the tree without the plant was refused: ${clean}")
endif()
file(WRITE ${WORK}/src/foundation/log.h "#pragma once\n\n// planted\n#include \"ui/kit/theme.h\"\n")
lumo_check_includes(${WORK}/src offences)
set(expected "src/foundation/log.h:4: includes \"ui/kit/theme.h\": layer foundation may not use ui/kit")
if(NOT offences STREQUAL expected)
  message(FATAL_ERROR "the planted include was not reported as expected:\n  got: ${offences}\n  wanted: ${expected}")
endif()
message(STATUS "The planted upward include is reported: ${offences}")
