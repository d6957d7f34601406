lumo_test(gestures_test SOURCES gestures_test.cpp LINK lumo_gestures)
lumo_test(window_tool_test SOURCES window_tool_test.cpp LINK lumo_window_tool)
lumo_test(hotkey_test SOURCES hotkey_test.cpp LINK lumo_hotkey lumo_widgets_base)
