lumo_test(audio_engine_test SOURCES audio_engine_test.cpp LINK lumo_platform)
