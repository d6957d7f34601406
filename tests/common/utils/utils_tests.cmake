lumo_test(state_test SOURCES state_test.cpp LINK lumo_utils)
