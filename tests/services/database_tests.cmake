lumo_test(track_identity_test SOURCES track_identity_test.cpp LINK lumo_database)
lumo_test(database_schema_test SOURCES database/schema_test.cpp LINK lumo_database SQLite::SQLite3)
