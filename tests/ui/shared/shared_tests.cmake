lumo_test(window_tool_test SOURCES window_tool_test.cpp LINK lumo_ui_shared)
lumo_test(hotkey_test SOURCES hotkey_test.cpp LINK lumo_ui_shared)
lumo_test(hotkey_window_test X_SERVER SOURCES hotkey_window_test.cpp LINK lumo_ui_shared)
lumo_test(track_payload_test SOURCES track_payload_test.cpp LINK lumo_ui_shared)
