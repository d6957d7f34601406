# Tagged audio files made from ffmpeg seeds (tests of the local library scan;
# the scan benchmark's generator compiles the same source).
add_library(lumo_tagged_audio STATIC ${CMAKE_CURRENT_LIST_DIR}/tagged_audio.cpp)
target_include_directories(lumo_tagged_audio PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lumo_tagged_audio PUBLIC Qt6::Core Qt6::Gui PkgConfig::TAGLIB)
