lumo_test(audio_player_test SOURCES audio_player_test.cpp LINK lumo_play)
lumo_test(volume_test SOURCES volume_test.cpp LINK lumo_play)
lumo_test(play_sources_test SOURCES play_sources_test.cpp LINK lumo_play)
lumo_test(sidecar_lyric_test SOURCES sidecar_lyric_test.cpp LINK lumo_play)
