lumo_test(audio_engine_test SOURCES audio_engine_test.cpp LINK lumo_platform)
lumo_test(qt_tray_test SOURCES qt_tray_test.cpp LINK lumo_platform_ui)
