lumo_test(plugin_item_test SOURCES plugin_item_test.cpp LINK lumo_sources)
lumo_test(plugin_service_test SOURCES plugin_service_test.cpp LINK lumo_sources)
lumo_test(source_toast_test SOURCES source_toast_test.cpp LINK lumo_sources)
