lumo_test(lyric_page_test SOURCES lyric_page_test.cpp LINK lumo_lyric_pages)
lumo_test(full_screen_test SOURCES full_screen_test.cpp LINK lumo_lyric_pages)
