/*
 * Encrypts ordered JSON into the two form bodies the client posts. weApi runs AES-CBC twice, under
 * the preset key and then under a fresh secret, and sends that secret along encrypted with RSA;
 * linuxApi makes a single AES-ECB pass. Both rest on aes128Encrypt and rsaEncrypt, which reach
 * OpenSSL through the function table of crypto(). A failure at any step gives no form at all,
 * never a partial one.
 */
#include "api/netease/netease_crypto.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QRandomGenerator>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <memory>

namespace music_api {

namespace {

// libcrypto is opened at the first encrypted request rather than linked: a
// linked OpenSSL is mapped and relocated before the window's first frame,
// for a lyric search that comes later, if at all.
#define LUMO_NETEASE_CRYPTO(X)  \
  X(EVP_CIPHER_CTX_new)         \
  X(EVP_CIPHER_CTX_free)        \
  X(EVP_aes_128_cbc)            \
  X(EVP_aes_128_ecb)            \
  X(EVP_EncryptInit_ex)         \
  X(EVP_EncryptUpdate)          \
  X(EVP_EncryptFinal_ex)        \
  X(BIO_new_mem_buf)            \
  X(BIO_free)                   \
  X(PEM_read_bio_PUBKEY)        \
  X(EVP_PKEY_free)              \
  X(EVP_PKEY_is_a)              \
  X(EVP_PKEY_get_bits)          \
  X(EVP_PKEY_get_size)          \
  X(EVP_PKEY_CTX_new)           \
  X(EVP_PKEY_CTX_free)          \
  X(EVP_PKEY_encrypt_init)      \
  X(EVP_PKEY_CTX_set_rsa_padding) \
  X(EVP_PKEY_encrypt)

// One pointer for each name in the list above, typed by decltype from the OpenSSL headers, so a
// signature is never written by hand. A further function needs only its line in the list.
struct Crypto {
#define LUMO_MEMBER(name) decltype(&::name) name = nullptr;
  LUMO_NETEASE_CRYPTO(LUMO_MEMBER)
#undef LUMO_MEMBER
};

// The table, or nullptr when libcrypto cannot be opened (the answer never
// changes). Thread-safe; the library stays loaded.
const Crypto* crypto() {
  // The initialiser runs once, at the first call, and a failure is kept as well: a library that
  // could not be opened is not tried again until the program restarts.
  static const Crypto* table = []() -> const Crypto* {
    static Crypto c;
    QLibrary lib(QStringLiteral("crypto"), 3);
    if (!lib.load()) return nullptr;
// A single missing name rejects the whole table, so callers test the table once and never a
// separate pointer.
#define LUMO_RESOLVE(name)                                            \
  c.name = reinterpret_cast<decltype(&::name)>(lib.resolve(#name)); \
  if (!c.name) return nullptr;
    LUMO_NETEASE_CRYPTO(LUMO_RESOLVE)
#undef LUMO_RESOLVE
    return &c;
  }();
  return table;
}

// 62 ASCII characters, so a key of 16 of them is also 16 bytes in UTF-8, the length AES-128 needs.
const QString kAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
constexpr int kRsaBits = 1024;

// The deleter is a pointer taken from the table at run time, as the OpenSSL free functions are not
// linked. unique_ptr does not call it for null.
template <typename T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

// The public key of a PEM block, or null.
Owned<EVP_PKEY> readPublicKey(const Crypto& c, const QByteArray& pem) {
  Owned<EVP_PKEY> none(nullptr, c.EVP_PKEY_free);
  // The BIO reads the bytes of pem in place, so pem has to outlive it. The key parsed from it is
  // an object of its own, and the BIO is freed whether or not parsing worked.
  BIO* bio = c.BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  if (!bio) return none;
  EVP_PKEY* key = c.PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  c.BIO_free(bio);
  return Owned<EVP_PKEY>(key, c.EVP_PKEY_free);
}

QString reversed(QString text) {
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace

UnitRandom freshUnitRandom() {
  return [] { return QRandomGenerator::system()->generateDouble(); };
}

std::optional<QByteArray> aes128Encrypt(const QByteArray& plain, AesMode mode, const QByteArray& key,
                                        const QByteArray& iv) {
  const Crypto* c = crypto();
  // The vector is checked for CBC only; ECB uses none, and linuxApi passes none.
  if (!c || key.size() != 16 || (mode == AesMode::cbc && iv.size() != 16)) return std::nullopt;
  Owned<EVP_CIPHER_CTX> ctx(c->EVP_CIPHER_CTX_new(), c->EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const EVP_CIPHER* cipher = mode == AesMode::cbc ? c->EVP_aes_128_cbc() : c->EVP_aes_128_ecb();
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* ivBytes = mode == AesMode::cbc ? reinterpret_cast<const unsigned char*>(iv.constData()) : nullptr;
  if (c->EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, keyBytes, ivBytes) != 1) return std::nullopt;
  // Padding adds 1 to 16 bytes, so one extra block is always enough: 20 bytes become 32, and 16
  // bytes also become 32.
  QByteArray out(plain.size() + 16, Qt::Uninitialized);
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  int written = 0, last = 0;
  if (c->EVP_EncryptUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                           static_cast<int>(plain.size())) != 1)
    return std::nullopt;
  // Writes the padded last block behind what the update wrote. For 20 bytes the update gives 16
  // and this gives 16 more; truncate then cuts the buffer of 36 to 32.
  if (c->EVP_EncryptFinal_ex(ctx.get(), outBytes + written, &last) != 1) return std::nullopt;
  out.truncate(written + last);
  return out;
}

QString rsaKeyFault(const QByteArray& publicKeyPem) {
  const Crypto* c = crypto();
  if (!c) return QCoreApplication::translate("Online", "无法打开 OpenSSL 的 libcrypto");
  const auto key = readPublicKey(*c, publicKeyPem);
  if (!key) return QCoreApplication::translate("Online", "不是 PEM 格式的公钥");
  if (c->EVP_PKEY_is_a(key.get(), "RSA") != 1) return QCoreApplication::translate("Online", "不是 RSA 公钥");
  // The size is enforced only in this check; rsaEncrypt itself takes an RSA key of any size.
  if (c->EVP_PKEY_get_bits(key.get()) != kRsaBits) return QCoreApplication::translate("Online", "不是 1024 位的 RSA 公钥");
  return {};
}

QByteArray rsaEncrypt(const QString& text, const QByteArray& publicKeyPem) {
  const Crypto* c = crypto();
  if (!c) return {};
  const auto key = readPublicKey(*c, publicKeyPem);
  if (!key || c->EVP_PKEY_is_a(key.get(), "RSA") != 1) return {};
  // The modulus length in bytes, 128 for a 1024-bit key. A 16-byte secret therefore gets 112 zero
  // bytes in front, and a message longer than the modulus is refused.
  const int size = c->EVP_PKEY_get_size(key.get());
  const QByteArray message = text.toUtf8();
  if (message.size() > size) return {};
  // Raw RSA reads exactly one modulus length: the number m, big-endian,
  // with zero bytes in front.
  const QByteArray block = QByteArray(size - message.size(), '\0') + message;
  Owned<EVP_PKEY_CTX> ctx(c->EVP_PKEY_CTX_new(key.get(), nullptr), c->EVP_PKEY_CTX_free);
  // The padding can be set only after the init call. With no padding the result depends on text
  // and key alone, so equal secrets give equal output.
  if (!ctx || c->EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      c->EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1)
    return {};
  QByteArray out(size, Qt::Uninitialized);
  size_t outSize = out.size();
  if (c->EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outSize,
                          reinterpret_cast<const unsigned char*>(block.constData()), block.size()) != 1)
    return {};
  // OpenSSL writes the full modulus length; should it ever write less, the
  // number keeps its value with zero bytes put back in front.
  out.truncate(static_cast<qsizetype>(outSize));
  return QByteArray(size - out.size(), '\0') + out;
}

QString createdSecretKey(const UnitRandom& random) {
  QString key;
  for (int i = 0; i < 16; ++i) {
    // 0.5 * 62 gives 31, which is 'F'. The clamp keeps a draw of exactly 1.0 on the last
    // character.
    const int index = std::clamp(static_cast<int>(random() * kAlphabet.size()), 0, int(kAlphabet.size()) - 1);
    key += kAlphabet[index];
  }
  return key;
}

std::optional<WeApiForm> weApi(const OrderedObject& data, const NeteaseKeys& keys, const UnitRandom& random) {
  const QByteArray text = orderedJsonText(data).toUtf8();
  // Drawn anew for each call, so the same data gives a different form every time.
  const QString secret = createdSecretKey(random);
  const auto first = aes128Encrypt(text, AesMode::cbc, keys.presetKey, keys.iv);
  if (!first) return std::nullopt;
  // The second pass encrypts the Base64 text of the first result, not its raw bytes. The receiver
  // has to undo the layers in the reverse order, starting with the secret.
  const auto second = aes128Encrypt(first->toBase64(), AesMode::cbc, secret.toUtf8(), keys.iv);
  if (!second) return std::nullopt;
  // The secret goes into RSA back to front, while the AES pass above used it as drawn; both sides
  // have to agree on this.
  const QByteArray encSecKey = rsaEncrypt(reversed(secret), keys.rsaPublicKeyPem);
  if (encSecKey.isEmpty()) return std::nullopt;
  // params is Base64 and encSecKey lower-case hex. As rsaEncrypt returns the full modulus length,
  // a 1024-bit key always gives 256 digits.
  return WeApiForm{QString::fromLatin1(second->toBase64()), QString::fromLatin1(encSecKey.toHex())};
}

std::optional<QString> linuxApi(const OrderedObject& wrapper, const NeteaseKeys& keys) {
  // One pass with a fixed key and no vector, so the same wrapper always gives the same text. The
  // hex is upper-case here, unlike encSecKey.
  const auto cipher = aes128Encrypt(orderedJsonText(wrapper).toUtf8(), AesMode::ecb, keys.linuxKey);
  if (!cipher) return std::nullopt;
  return QString::fromLatin1(cipher->toHex().toUpper());
}

}  // namespace music_api
