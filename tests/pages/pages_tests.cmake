lumo_test(desk_app_test SOURCES desk_app_test.cpp LINK lumo_desk_app)
lumo_test(desktop_test SOURCES desktop_test.cpp LINK lumo_desk_app)
lumo_test(home_page_test SOURCES home/home_page_test.cpp ../components/library_pages_fixture.h
          ../services/library/library_fixture.h LINK lumo_home_pages lumo_key_store)
lumo_test(collection_pages_test SOURCES home/collection_pages_test.cpp ../components/library_pages_fixture.h
          ../services/library/library_fixture.h LINK lumo_home_pages lumo_key_store)
lumo_test(local_page_test SOURCES home/local_page_test.cpp ../components/library_pages_fixture.h
          ../services/library/library_fixture.h LINK lumo_home_pages lumo_key_store)
lumo_test(search_page_test SOURCES search/search_page_test.cpp ../components/library_pages_fixture.h
          ../services/library/library_fixture.h LINK lumo_search_page lumo_key_store)
lumo_test(favorite_page_test SOURCES favorite/favorite_page_test.cpp ../components/library_pages_fixture.h
          ../services/library/library_fixture.h LINK lumo_favorite_page lumo_key_store)
lumo_test(banner_test SOURCES home/banner_test.cpp ../components/library_pages_fixture.h
          ../services/library/library_fixture.h LINK lumo_home_pages lumo_key_store)
