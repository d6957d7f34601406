lumo_test(lyric_page_test SOURCES lyric_page_test.cpp LINK lumo_lyric_pages)
