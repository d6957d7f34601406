# The key store: OS keychain through QtKeychain, key-file fallback, memory fake.
lumo_library(lumo_key_store
  SOURCES
    key_store.cpp
  LINK lumo_utils Qt6::Core QCoro6::Core Qt6Keychain::Qt6Keychain)
