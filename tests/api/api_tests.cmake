lumo_test(change_log_test SOURCES change_log_test.cpp LINK lumo_api)
