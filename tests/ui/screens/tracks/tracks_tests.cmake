lumo_test(track_grid_test SOURCES track_grid_test.cpp library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
lumo_test(collection_row_test SOURCES collection_row_test.cpp library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
lumo_test(track_tile_test SOURCES track_tile_test.cpp LINK lumo_screens)
lumo_test(right_click_test X_SERVER SOURCES right_click_test.cpp library_pages_fixture.h ../../../library/library_fixture.h LINK lumo_screens)
