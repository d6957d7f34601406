lumo_test(detail_pages_test SOURCES detail_pages_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
