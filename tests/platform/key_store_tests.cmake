lumo_test(key_store_test SOURCES key_store_test.cpp LINK lumo_key_store)
