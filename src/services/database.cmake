# The library database, track identity and the source converters.
lumo_library(lumo_database
  SOURCES
    database_service.cpp
    track_identity.cpp
    audio_ex.cpp
    database/enums.cpp
    database/records.cpp
    database/tables.cpp
    database/connection.cpp
    database/secret_box.cpp
  LINK lumo_utils lumo_platform lumo_key_store Qt6::Core Qt6::Concurrent QCoro6::Core SQLite::SQLite3 ICU::uc ICU::i18n)
# OpenSSL's headers only: libcrypto is opened at run time (database/secret_box.cpp).
target_include_directories(lumo_database PRIVATE ${OPENSSL_INCLUDE_DIR})
