# The layers of src/, bottom to top, and which layers each one may include.
# A layer is a folder and a library (lumo_library in its fragment); files
# include each other as "<layer folder>/<path>". An include of a layer that
# is not listed for the including file's layer is an error, reported with
# the file and line: the configure step stops on it, and ctest runs the same
# check (layers_check) and shows that it catches a planted upward include
# (layers_check_catches_upward_include).
#
# To let a layer use another, add it here, in the same change that needs it,
# and keep docs/architecture.md's drawing true.

set(LUMO_LAYERS
  foundation platform database api sources lyrics playback library
  ui/platform ui/kit ui/shared ui/screens app)

set(LUMO_LAYER_USES_foundation  "")
set(LUMO_LAYER_USES_platform    foundation)
set(LUMO_LAYER_USES_database    foundation platform)
set(LUMO_LAYER_USES_api         foundation)
set(LUMO_LAYER_USES_sources     foundation platform database api)
set(LUMO_LAYER_USES_lyrics      foundation platform database api)
set(LUMO_LAYER_USES_playback    foundation platform database sources)
set(LUMO_LAYER_USES_library     foundation platform database api sources lyrics)
set(LUMO_LAYER_USES_ui/platform foundation platform)
set(LUMO_LAYER_USES_ui/kit      foundation platform)
set(LUMO_LAYER_USES_ui/shared   foundation platform database api sources lyrics playback library ui/platform ui/kit)
set(LUMO_LAYER_USES_ui/screens  foundation platform database api sources lyrics playback library ui/platform ui/kit ui/shared)
set(LUMO_LAYER_USES_app         foundation platform database api sources lyrics playback library ui/platform ui/kit ui/shared ui/screens)

# The layer a path relative to src/ belongs to (the longest layer folder it
# lies in), or "" when it lies in none.
function(lumo_layer_of path out_var)
  set(found "")
  foreach(layer IN LISTS LUMO_LAYERS)
    string(LENGTH "${layer}" n)
    string(LENGTH "${found}" m)
    if((path STREQUAL layer OR path MATCHES "^${layer}/") AND n GREATER m)
      set(found "${layer}")
    endif()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Checks every quoted include of the .h and .cpp files below `src_dir`;
# sets `out_var` to the list of offences ("file:line: ..."), empty when the
# tree keeps to the table.
function(lumo_check_includes src_dir out_var)
  set(offences "")
  file(GLOB_RECURSE files RELATIVE ${src_dir} ${src_dir}/*.h ${src_dir}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    lumo_layer_of("${file}" from)
    if(from STREQUAL "")
      continue()
    endif()
    file(READ ${src_dir}/${file} content)
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*\"[^\"\n]+\"" includes "${content}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" target "${line}")
      # A path that climbs (..) or starts from the file's own folder (.) would
      # reach any layer past the table: every include names its layer.
      set(why "")
      if(target MATCHES "(^|/)\\.\\.?/")
        set(why "a relative path; name the layer folder (\"<layer>/<path>\")")
      else()
        lumo_layer_of("${target}" to)
        if(to STREQUAL "" OR to STREQUAL from OR to IN_LIST LUMO_LAYER_USES_${from})
          continue()
        endif()
        set(why "layer ${from} may not use ${to}")
      endif()
      # Where: count the lines before the include.
      string(STRIP "${line}" bare)
      string(FIND "${content}" "${bare}" at)
      string(SUBSTRING "${content}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      list(APPEND offences "src/${file}:${number}: includes \"${target}\": ${why}")
    endforeach()
  endforeach()
  set(${out_var} "${offences}" PARENT_SCOPE)
endfunction()

# The screen families (the folders of ui/screens) include each other in one
# direction only: sets `out_var` to one line per family that reaches itself
# through its includes, each step with a file that makes it ("lyric ->
# shell (ui/screens/lyric/x.cpp) -> lyric (ui/screens/shell/y.cpp)"), empty
# when they form no cycle.
function(lumo_check_screen_families src_dir out_var)
  set(root ${src_dir}/ui/screens)
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/*.h ${root}/*.cpp)
  list(SORT files)
  set(families "")
  foreach(file IN LISTS files)
    string(REGEX REPLACE "/.*" "" from "${file}")
    if(from STREQUAL file)
      continue()  # a file of ui/screens itself belongs to no family
    endif()
    list(APPEND families ${from})
    file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"ui/screens/[^/\"]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE ".*\"ui/screens/([^/\"]+)/.*" "\\1" to "${line}")
      if(NOT to STREQUAL from AND NOT to IN_LIST uses_${from})
        list(APPEND uses_${from} ${to})
        set(where_${from}_${to} "ui/screens/${file}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES families)
  set(cycles "")
  foreach(start IN LISTS families)
    # Walk everything `start` reaches; coming back to it is a cycle.
    set(seen "")
    set(path_${start} "${start}")
    set(queue ${uses_${start}})
    foreach(next IN LISTS uses_${start})
      set(path_${next} "${start} -> ${next} (${where_${start}_${next}})")
    endforeach()
    while(queue)
      list(POP_FRONT queue family)
      if(family STREQUAL start)
        list(APPEND cycles "${path_${family}}")
        break()
      endif()
      if(family IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${family})
      foreach(next IN LISTS uses_${family})
        if(NOT DEFINED path_${next} OR next STREQUAL start)
          set(path_${next} "${path_${family}} -> ${next} (${where_${family}_${next}})")
        endif()
        list(APPEND queue ${next})
      endforeach()
    endwhile()
    foreach(family IN LISTS families)
      unset(path_${family})
    endforeach()
  endforeach()
  set(${out_var} "${cycles}" PARENT_SCOPE)
endfunction()
