lumo_test(folder_scan_test SOURCES folder_scan_test.cpp LINK lumo_library lumo_tagged_audio)
target_compile_options(folder_scan_test PRIVATE -Wno-missing-field-initializers)
lumo_test(audio_header_test SOURCES audio_header_test.cpp LINK lumo_library lumo_tagged_audio)
target_compile_options(audio_header_test PRIVATE -Wno-missing-field-initializers)
