lumo_test(track_summary_test SOURCES track_summary_test.cpp LINK lumo_supply_core)
lumo_test(palette_test SOURCES palette_test.cpp LINK lumo_supply_core)
lumo_test(image_cache_test SOURCES image_cache_test.cpp LINK lumo_supply_core)
lumo_test(supply_test SOURCES supply_test.cpp LINK lumo_supply)
