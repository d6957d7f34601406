lumo_test(bilibili_screens_test SOURCES bilibili_screens_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h
          LINK lumo_screens lumo_compress_fixture)
