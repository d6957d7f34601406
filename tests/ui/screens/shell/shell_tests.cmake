lumo_test(desk_app_test SOURCES desk_app_test.cpp LINK lumo_screens)
lumo_test(desktop_test SOURCES desktop_test.cpp LINK lumo_screens)
lumo_test(setting_widget_test SOURCES setting_widget_test.cpp LINK lumo_screens)
lumo_test(setting_widget_pointer_test X_SERVER SOURCES setting_widget_pointer_test.cpp LINK lumo_screens)
