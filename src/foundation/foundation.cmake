# The bottom layer: logging, settings, the HTTP client (and the decoding
# of compressed replies), timers, the toast hub, the state layer (providers
# and streams), start-up marks, and the colour science (material_color).
# Qt Core, Gui and Network, zlib and brotli only.
lumo_library(lumo_foundation
  SOURCES
    log.cpp
    startup_trace.cpp
    storage.cpp
    cache_file.cpp
    closing.cpp
    folder_path.cpp
    address.cpp
    http.cpp
    failure.cpp
    reply_finished.cpp
    content_encoding.cpp
    audio_names.cpp
    origin.cpp
    reply_guard.cpp
    kept_managers.cpp
    timer.cpp
    toast.cpp
    app_state.cpp
    language.cpp
    state.h
    material_color/hct.cpp
    material_color/scheme.cpp
    material_color/swatch.cpp
  LINK Qt6::Core Qt6::Gui Qt6::Network QCoro6::Core ZLIB::ZLIB PkgConfig::BROTLIDEC)

# The English texts: translations/lumo_en.ts compiled at build time and
# embedded as ":/i18n/lumo_en.qm" (foundation/language.h loads it).
qt_add_lrelease(lumo_foundation
  TS_FILES ${CMAKE_SOURCE_DIR}/translations/lumo_en.ts
  OPTIONS -silent
  QM_FILES_OUTPUT_VARIABLE LUMO_QM_FILES)
list(GET LUMO_QM_FILES 0 LUMO_QM_FILE)
get_filename_component(LUMO_QM_DIR ${LUMO_QM_FILE} DIRECTORY)
qt_add_resources(lumo_foundation lumo_translations
  PREFIX /i18n
  BASE ${LUMO_QM_DIR}
  FILES ${LUMO_QM_FILES})

# `cmake --build <dir> --target lupdate` refreshes the .ts from every
# tr()/translate() in src/; texts gone from the sources leave the file.
add_custom_target(lupdate
  COMMAND Qt6::lupdate -silent -locations none -no-obsolete ${CMAKE_SOURCE_DIR}/src
          -ts ${CMAKE_SOURCE_DIR}/translations/lumo_en.ts
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  VERBATIM)
