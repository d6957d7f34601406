lumo_test(netease_client_test SOURCES netease_client_test.cpp LINK lumo_api OpenSSL::Crypto)
