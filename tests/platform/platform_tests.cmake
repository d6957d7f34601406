lumo_test(qt_tray_test SOURCES qt_tray_test.cpp LINK lumo_platform_ui)
