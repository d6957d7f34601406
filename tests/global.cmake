lumo_test(global_test SOURCES global_test.cpp LINK lumo_global)
