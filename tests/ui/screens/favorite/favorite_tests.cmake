lumo_test(favorite_page_test SOURCES favorite_page_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
