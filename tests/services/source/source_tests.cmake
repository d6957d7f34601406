lumo_test(source_service_test SOURCES source_service_test.cpp ../library/library_fixture.h LINK lumo_library_views)
