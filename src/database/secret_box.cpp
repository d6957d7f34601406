/*
 * Encrypts and decrypts single text values with AES-256-GCM through a table of function pointers
 * taken from libcrypto at run time. That table is filled once and kept; making a key and sealing
 * throw without it, while opening gives an empty result. Sealing and opening share the prefix and
 * the two sizes below, so stored values stay readable only while both sides cut the bytes alike.
 */
#include "database/secret_box.h"

#include "database/records.h"

#include "foundation/startup_trace.h"

#include <QLibrary>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace db::secret_box {
namespace {

const QString kPrefix = QStringLiteral("lumo-secret-v1:");
// With the tag size this fixes the cut points of a sealed value: 12 + 16 = 28 bytes is the least
// one can hold, for an empty text.
constexpr int kNonce = 12;
constexpr int kTag = 16;

// libcrypto is opened at the first secret rather than linked: a linked
// OpenSSL is mapped and relocated before the window's first frame, for
// secrets only the database's own thread reads, later.
#define LUMO_CRYPTO_FUNCTIONS(X) \
  X(EVP_CIPHER_CTX_new)          \
  X(EVP_CIPHER_CTX_free)         \
  X(EVP_CIPHER_CTX_ctrl)         \
  X(EVP_aes_256_gcm)             \
  X(EVP_EncryptInit_ex)          \
  X(EVP_EncryptUpdate)           \
  X(EVP_EncryptFinal_ex)         \
  X(EVP_DecryptInit_ex)          \
  X(EVP_DecryptUpdate)           \
  X(EVP_DecryptFinal_ex)         \
  X(RAND_bytes)

// One pointer per name in the list above, typed from the OpenSSL headers by decltype, which needs
// the declarations but no linking. A further function only has to join the list.
struct Crypto {
#define LUMO_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
  LUMO_CRYPTO_FUNCTIONS(LUMO_CRYPTO_MEMBER)
#undef LUMO_CRYPTO_MEMBER
};

// The table, or nullptr when libcrypto cannot be opened (the answer never
// changes). Thread-safe; the library stays loaded.
const Crypto* crypto() {
  // A function-local static: one thread runs the loading while others wait, and a failure is kept
  // just like a success.
  static const Crypto* table = []() -> const Crypto* {
    static Crypto c;
    // 3 is the library's major version. QLibrary's destructor does not unload, so the pointers
    // outlive `lib`.
    QLibrary lib(QStringLiteral("crypto"), 3);
    if (!lib.load()) return nullptr;
// The return leaves the lambda at the first missing symbol, so callers get a complete table or
// none and need not test single members.
#define LUMO_CRYPTO_RESOLVE(name)                                         \
  c.name = reinterpret_cast<decltype(&::name)>(lib.resolve(#name)); \
  if (!c.name) return nullptr;
    LUMO_CRYPTO_FUNCTIONS(LUMO_CRYPTO_RESOLVE)
#undef LUMO_CRYPTO_RESOLVE
    StartupTrace::mark("libcrypto opened");
    return &c;
  }();
  return table;
}

const Crypto& cryptoOrThrow() {
  const Crypto* c = crypto();
  if (!c) throw DatabaseError(QStringLiteral("OpenSSL's libcrypto cannot be opened"));
  return *c;
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The context is freed on each way out, a throw included. It can be null when allocation fails, so
// callers test it first.
Ctx newCtx(const Crypto& c) { return Ctx(c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free); }

}  // namespace

QByteArray newKey() {
  const Crypto& c = cryptoOrThrow();
  QByteArray key(32, Qt::Uninitialized);
  // The buffer starts uninitialised: any result but 1 must throw, or arbitrary memory would become
  // the key.
  if (c.RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
    throw DatabaseError(QStringLiteral("No random bytes for the database key"));
  return key;
}

bool isSealed(const QString& stored) { return stored.startsWith(kPrefix); }

QString seal(const QByteArray& key, const QString& plain, const QString& column) {
  // OpenSSL gets a bare pointer and reads 32 bytes from it, whatever the array holds.
  if (key.size() != 32) throw DatabaseError(QStringLiteral("The database key has the wrong size"));
  const QByteArray data = plain.toUtf8();
  const QByteArray aad = column.toUtf8();
  // GCM ciphertext is as long as the plain text: "abc" takes 12 + 3 + 16 = 31 bytes, 44 characters
  // in base64.
  QByteArray out(kNonce + data.size() + kTag, Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  auto* cipher = nonce + kNonce;
  const Crypto& c = cryptoOrThrow();
  // GCM loses its protection when a nonce repeats under one key, so it is drawn anew here and
  // stored with the value.
  if (c.RAND_bytes(nonce, kNonce) != 1) throw DatabaseError(QStringLiteral("No random bytes for a nonce"));

  Ctx ctx = newCtx(c);
  int len = 0;
  int total = 0;
  // The order matters: cipher, nonce length, key and nonce, column name, text, final, tag. An
  // update with a null output authenticates its input without encrypting it, and the tag exists
  // only after the final call. The first failure stops the chain.
  const bool ok =
      ctx && c.EVP_EncryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      c.EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      c.EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                        static_cast<int>(aad.size())) == 1 &&
      c.EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) == 1 &&
      (total = len, c.EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1) &&
      c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, cipher + total + len) == 1;
  if (!ok) throw DatabaseError(QStringLiteral("Could not encrypt a secret"));
  return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> open(const QByteArray& key, const QString& stored, const QString& column) {
  if (key.size() != 32 || !isSealed(stored)) return std::nullopt;
  const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
  // Also keeps cipherLen from going negative; exactly 28 bytes is a sealed empty text.
  if (raw.size() < kNonce + kTag) return std::nullopt;
  const QByteArray aad = column.toUtf8();
  const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
  const auto* cipher = nonce + kNonce;
  const int cipherLen = static_cast<int>(raw.size()) - kNonce - kTag;
  QByteArray tag = raw.right(kTag);
  QByteArray plain(cipherLen, Qt::Uninitialized);

  const Crypto* c = crypto();
  if (!c) return std::nullopt;
  Ctx ctx = newCtx(*c);
  int len = 0;
  // The bytes in `plain` are unproven until the final call has checked the tag, so the tag is set
  // before it and nothing is returned unless it succeeds.
  const bool ok =
      ctx && c->EVP_DecryptInit_ex(ctx.get(), c->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      c->EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      c->EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                        static_cast<int>(aad.size())) == 1 &&
      c->EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, cipherLen) == 1 &&
      c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1 &&
      c->EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  // Another key, another column name and altered bytes all end here and cannot be told apart.
  if (!ok) return std::nullopt;
  return QString::fromUtf8(plain);
}

}  // namespace db::secret_box
