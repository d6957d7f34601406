lumo_test(aggregates_test SOURCES aggregates_test.cpp ../library/library_fixture.h LINK lumo_library_views)
