lumo_test(grid_layout_test SOURCES grid_layout_test.cpp LINK lumo_screens)
lumo_test(nete_pages_test SOURCES nete_pages_test.cpp ../tracks/library_pages_fixture.h ../../../library/library_fixture.h
          LINK lumo_screens)
lumo_test(nete_tile_pointer_test X_SERVER SOURCES nete_tile_pointer_test.cpp LINK lumo_screens)
