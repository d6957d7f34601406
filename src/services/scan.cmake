# Reading local audio files: tags, covers, side-car lyrics, folder listing.
# Worker-side code only; the library service drives it.
lumo_library(lumo_scan
  SOURCES
    tag_reader.cpp
    scan_files.cpp
    lyric_cache.cpp
    folder_scan.cpp
  LINK lumo_utils lumo_lyric_service Qt6::Core PkgConfig::TAGLIB)

# The local library service: folder scan and import into the database, the
# music-folder list, its watchers and the folder browser.
lumo_library(lumo_audio_service
  SOURCES
    audio_service.cpp
    local_paths.cpp
  LINK lumo_scan lumo_database lumo_sources lumo_directory_watcher lumo_utils Qt6::Core Qt6::Concurrent QCoro6::Core)
