/*
 * Encrypts short texts with AES-256-GCM so they can sit in a text column, and decrypts them again.
 * A sealed value is a fixed prefix followed by the Base64 of nonce, ciphertext and tag. The column
 * name is authenticated but not stored, so opening needs the same key and the same column name as
 * sealing. Sealing throws on failure, while opening returns nullopt.
 */
#include "services/database/secret_box.h"

#include "services/database/records.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace db::secret_box {
namespace {

// Stored rows depend on this text: if it changed, values already sealed would be taken for clear
// text, returned as they are and sealed a second time.
const QString kPrefix = QStringLiteral("lumo-secret-v1:");
constexpr int kNonce = 12;
constexpr int kTag = 16;

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Ctx newCtx() { return Ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

}  // namespace

QByteArray newKey() {
  QByteArray key(32, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
    throw DatabaseError(QStringLiteral("No random bytes for the database key"));
  return key;
}

bool isSealed(const QString& stored) { return stored.startsWith(kPrefix); }

// A 5-byte text gives 12 + 5 + 16 = 33 bytes, so 44 Base64 characters after the prefix.
QString seal(const QByteArray& key, const QString& plain, const QString& column) {
  if (key.size() != 32) throw DatabaseError(QStringLiteral("The database key has the wrong size"));
  const QByteArray data = plain.toUtf8();
  const QByteArray aad = column.toUtf8();
  QByteArray out(kNonce + data.size() + kTag, Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  auto* cipher = nonce + kNonce;
  // GCM needs a fresh nonce for each message under one key, so sealing the same text twice gives
  // different results.
  if (RAND_bytes(nonce, kNonce) != 1) throw DatabaseError(QStringLiteral("No random bytes for a nonce"));

  Ctx ctx = newCtx();
  int len = 0;
  int total = 0;
  // The nonce length must be set before the nonce is passed in. The update with a null output
  // feeds in the column name. `total` keeps the ciphertext length because the final call
  // overwrites `len`.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) == 1 &&
      (total = len, EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, cipher + total + len) == 1;
  if (!ok) throw DatabaseError(QStringLiteral("Could not encrypt a secret"));
  return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> open(const QByteArray& key, const QString& stored, const QString& column) {
  if (key.size() != 32 || !isSealed(stored)) return std::nullopt;
  const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
  if (raw.size() < kNonce + kTag) return std::nullopt;
  const QByteArray aad = column.toUtf8();
  const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
  const auto* cipher = nonce + kNonce;
  // Not negative after the size check above; exactly 28 raw bytes mean an empty text.
  const int cipherLen = static_cast<int>(raw.size()) - kNonce - kTag;
  QByteArray tag = raw.right(kTag);
  QByteArray plain(cipherLen, Qt::Uninitialized);

  Ctx ctx = newCtx();
  int len = 0;
  // The tag is checked only in the final call, so `plain` must not be used before `ok` is known.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, cipherLen) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  if (!ok) return std::nullopt;
  return QString::fromUtf8(plain);
}

}  // namespace db::secret_box
