lumo_test(startup_test SOURCES startup_test.cpp LINK lumo_app_core)
lumo_test(window_test SOURCES window_test.cpp LINK lumo_app_core)
lumo_test(root_test SOURCES root_test.cpp LINK lumo_app_core)
