# Reading local audio files: tags, covers, side-car lyrics, folder listing.
# Worker-side code only; the library service drives it.
lumo_library(lumo_scan
  SOURCES
    tag_reader.cpp
    tag_names.cpp
    scan_files.cpp
    lyric_cache.cpp
    folder_scan.cpp
  LINK lumo_utils lumo_lyric_service Qt6::Core)

# TagLib, behind the tag reader: a module of its own (liblumo-tags.so, beside
# the programs) that the first tag read opens, so that no program loads
# TagLib before it reads a file. Every program that links lumo_scan needs it.
add_library(lumo_tags MODULE
  ${CMAKE_CURRENT_LIST_DIR}/tag_reader_taglib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tag_names.cpp)
set_target_properties(lumo_tags PROPERTIES OUTPUT_NAME lumo-tags CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(lumo_tags PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lumo_tags PRIVATE Qt6::Core PkgConfig::TAGLIB)
add_dependencies(lumo_scan lumo_tags)

# The local library service: folder scan and import into the database, the
# music-folder list, its watchers and the folder browser.
lumo_library(lumo_audio_service
  SOURCES
    audio_service.cpp
    local_paths.cpp
  LINK lumo_scan lumo_database lumo_sources lumo_directory_watcher lumo_utils Qt6::Core Qt6::Concurrent QCoro6::Core)
