lumo_test(gestures_test SOURCES gestures_test.cpp LINK lumo_ui_shared)
