lumo_test(kugou_client_test SOURCES kugou_client_test.cpp LINK lumo_api lumo_lyrics)
