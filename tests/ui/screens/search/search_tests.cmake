lumo_test(search_page_test SOURCES search_page_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
lumo_test(search_widget_test SOURCES search_widget_test.cpp LINK lumo_screens)
lumo_test(search_widget_shell_test SOURCES search_widget_shell_test.cpp LINK lumo_screens)
