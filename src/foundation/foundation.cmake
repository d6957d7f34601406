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
    folder_path.cpp
    http.cpp
    content_encoding.cpp
    audio_names.cpp
    origin.cpp
    timer.cpp
    toast.cpp
    app_state.cpp
    state.h
    material_color/hct.cpp
    material_color/scheme.cpp
    material_color/swatch.cpp
  LINK Qt6::Core Qt6::Gui Qt6::Network QCoro6::Core ZLIB::ZLIB PkgConfig::BROTLIDEC)
