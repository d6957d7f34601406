lumo_test(qq_client_test SOURCES qq_client_test.cpp LINK lumo_api lumo_lyrics)
