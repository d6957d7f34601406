#pragma once

// Sealing of the secret columns of `users` (AES-256-GCM, OpenSSL EVP).
//
// A sealed value is text, so the column keeps its TEXT type:
//   "lumo-secret-v1:" + base64(12-byte nonce | ciphertext | 16-byte tag)
// The column name is authenticated with it, so a value copied into another
// column does not open. A fresh random nonce per value: the same password
// sealed twice gives two different texts.
//
// Pure functions, any thread. The key is 32 bytes (see platform/key_store.h
// for where it is kept). libcrypto is opened at the first call that needs it
// (not linked: it stays off the way to the first frame); where it cannot be
// opened, `newKey` and `seal` throw and `open` gives none.

#include <QByteArray>
#include <QString>

#include <optional>

namespace db::secret_box {

// 32 random bytes from OpenSSL's generator.
QByteArray newKey();

bool isSealed(const QString& stored);

// Throws DatabaseError when OpenSSL fails.
QString seal(const QByteArray& key, const QString& plain, const QString& column);

// The plain text; none when the value does not open with this key (another
// key, damaged text).
std::optional<QString> open(const QByteArray& key, const QString& stored, const QString& column);

}  // namespace db::secret_box
