# The media library: music folders scanned and watched (scan/ reads tags,
# covers and side-car lyrics on workers), imports into the database, the
# library views merged with the media servers, the library actions and the
# view state the screens share, the video cache folder, and the playing of
# a video site's video as its parts.
lumo_library(lumo_library
  SOURCES
    scan/tag_reader.cpp
    scan/tag_names.cpp
    scan/audio_header.cpp
    scan/scan_files.cpp
    scan/lyric_cache.cpp
    scan/folder_scan.cpp
    audio_service.cpp
    local_paths.cpp
    cache_folder.cpp
    library_state.cpp
    library_views.cpp
    lyric_views.cpp
    library_actions.cpp
    tracklist_actions.cpp
    bilibili_play.cpp
  LINK lumo_foundation lumo_platform lumo_database lumo_sources lumo_lyrics
       Qt6::Core Qt6::Concurrent QCoro6::Core)

# TagLib, behind the tag reader: a module of its own (liblumo-tags.so, beside
# the programs) that the first tag read opens, so that no program loads
# TagLib before it reads a file. Every program that links lumo_library needs it.
add_library(lumo_tags MODULE
  ${CMAKE_CURRENT_LIST_DIR}/scan/tag_reader_taglib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan/tag_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan/audio_header.cpp)
set_target_properties(lumo_tags PROPERTIES OUTPUT_NAME lumo-tags CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(lumo_tags PRIVATE ${CMAKE_BINARY_DIR}/include_roots/lumo_library)
target_link_libraries(lumo_tags PRIVATE Qt6::Core PkgConfig::TAGLIB)
add_dependencies(lumo_library lumo_tags)
# The reader looks for it beside the program (the build tree), then where
# the install puts it (cmake/lumo.cmake).
install(TARGETS lumo_tags LIBRARY DESTINATION ${LUMO_PRIVATE_LIBDIR})
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/scan/tag_reader.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS LUMO_TAG_MODULE_FROM_BIN="${LUMO_PRIVATE_LIBDIR_FROM_BIN}")
