lumo_test(home_page_test SOURCES home_page_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
lumo_test(collection_pages_test SOURCES collection_pages_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
lumo_test(local_page_test SOURCES local_page_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
lumo_test(banner_test SOURCES banner_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
