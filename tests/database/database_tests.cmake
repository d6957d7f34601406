lumo_test(aggregates_test SOURCES aggregates_test.cpp ../library/library_fixture.h LINK lumo_library)
lumo_test(track_identity_test SOURCES track_identity_test.cpp LINK lumo_database)
lumo_test(database_schema_test SOURCES schema_test.cpp LINK lumo_database SQLite::SQLite3)
lumo_test(database_service_test SOURCES database_service_test.cpp LINK lumo_database SQLite::SQLite3)
lumo_test(database_records_test SOURCES records_test.cpp LINK lumo_database)
lumo_test(audio_ex_test SOURCES audio_ex_test.cpp LINK lumo_database)
lumo_test(database_crash_recovery_test SOURCES crash_recovery_test.cpp LINK lumo_database SQLite::SQLite3)

# A writer process the crash test kills in the middle of a transaction.
add_executable(database_crash_writer ${CMAKE_CURRENT_LIST_DIR}/crash_writer.cpp)
target_link_libraries(database_crash_writer PRIVATE lumo_database)
target_compile_definitions(database_crash_recovery_test PRIVATE CRASH_WRITER="$<TARGET_FILE:database_crash_writer>")
add_dependencies(database_crash_recovery_test database_crash_writer)
lumo_test(database_file_trouble_test SOURCES file_trouble_test.cpp LINK lumo_database SQLite::SQLite3)
