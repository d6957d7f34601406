lumo_test(track_summary_test SOURCES track_summary_test.cpp LINK lumo_ui_shared)
lumo_test(palette_test SOURCES palette_test.cpp LINK lumo_ui_shared)
lumo_test(supply_test SOURCES supply_test.cpp LINK lumo_ui_shared)
