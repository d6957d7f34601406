# The library database: the SQLite connection on its worker, the tables and
# records, the queries and watched queries, the aggregates (albums, artists,
# genres, track lists), sealed account secrets, track identity and the
# converters from the sources' records.
lumo_library(lumo_database
  SOURCES
    database_service.cpp
    audio_statements.cpp
    audio_rows.cpp
    big_blocks.cpp
    watched_queries.cpp
    account_secrets.cpp
    track_identity.cpp
    audio_ex.cpp
    enums.cpp
    records.cpp
    tables.cpp
    connection.cpp
    salvage.cpp
    secret_box.cpp
    aggregates.cpp
  LINK lumo_foundation lumo_platform Qt6::Core Qt6::Concurrent QCoro6::Core SQLite::SQLite3 ICU::uc ICU::i18n)
# OpenSSL's headers only: libcrypto is opened at run time (secret_box.cpp).
target_include_directories(lumo_database PRIVATE ${OPENSSL_INCLUDE_DIR})
