lumo_test(scrape_page_test SOURCES scrape_page_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h
          LINK lumo_screens)
