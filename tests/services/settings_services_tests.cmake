lumo_test(cache_folder_test SOURCES cache_folder_test.cpp LINK lumo_cache_folder)
lumo_test(change_log_test SOURCES change_log_test.cpp LINK lumo_change_log)
