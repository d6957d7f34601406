lumo_test(detail_pages_test SOURCES detail_pages_test.cpp ../../components/library_pages_fixture.h
          ../../services/library/library_fixture.h LINK lumo_detail_pages lumo_key_store)
