lumo_test(state_test SOURCES state_test.cpp LINK lumo_utils)
lumo_test(log_test SOURCES log_test.cpp LINK lumo_utils)
lumo_test(http_test SOURCES http_test.cpp LINK lumo_utils)
lumo_test(timer_test SOURCES timer_test.cpp LINK lumo_utils)
