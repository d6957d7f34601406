# Reading local audio files: tags, covers, side-car lyrics, folder listing.
# Worker-side code only; the library service drives it.
lumo_library(lumo_scan
  SOURCES
    tag_reader.cpp
    scan_files.cpp
    lyric_cache.cpp
    folder_scan.cpp
  LINK lumo_utils Qt6::Core PkgConfig::TAGLIB)
