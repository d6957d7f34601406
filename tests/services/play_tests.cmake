lumo_test(audio_player_test SOURCES audio_player_test.cpp LINK lumo_play)
