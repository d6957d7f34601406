lumo_test(router_test SOURCES router_test.cpp LINK lumo_ui_shared)
