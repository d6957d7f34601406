lumo_test(folder_scan_test SOURCES folder_scan_test.cpp LINK lumo_library lumo_tagged_audio)
target_compile_options(folder_scan_test PRIVATE -Wno-missing-field-initializers)
