#pragma once

// The two request-encryption forms of the Netease client and their parts,
// as the service reads them:
//
//   weApi     params    = B64(AES-CBC(key r, iv, B64(AES-CBC(preset, iv, json))))
//             encSecKey = hex(rawRSA(reverse(r))), 256 lower-case digits
//   linuxApi  eparams   = HEX(AES-ECB(linux key, json))
//
// r is a fresh 16-character key over a-z, A-Z, 0-9. All AES is AES-128
// with PKCS7 padding. libcrypto is opened on first use, not linked (the
// window's first frame needs none of it); every function gives nullopt or
// an empty result when it cannot be opened or the key is unusable.
// Pure functions, any thread.

#include "api/online/ordered_json.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace music_api {

// A uniform random real in [0, 1): every draw of the client goes through
// one, so tests can seed it.
using UnitRandom = std::function<double()>;
// Draws from the system's secure generator.
UnitRandom freshUnitRandom();

struct NeteaseKeys {
  QByteArray presetKey;        // weapi, 16 bytes
  QByteArray iv;               // weapi, 16 bytes
  QByteArray linuxKey;         // linuxapi, 16 bytes
  QByteArray rsaPublicKeyPem;  // SubjectPublicKeyInfo of a 1024-bit RSA key
};

struct WeApiForm {
  QString params;
  QString encSecKey;  // 256 lower-case hex digits
};
std::optional<WeApiForm> weApi(const OrderedObject& data, const NeteaseKeys& keys, const UnitRandom& random);
// The "eparams" text: upper-case hex.
std::optional<QString> linuxApi(const OrderedObject& wrapper, const NeteaseKeys& keys);

QString createdSecretKey(const UnitRandom& random);
// Textbook RSA (no padding) of the UTF-8 bytes of text, as modulus-length
// big-endian bytes, leading zero bytes kept; empty when the key is
// unusable or the text is not below the modulus.
QByteArray rsaEncrypt(const QString& text, const QByteArray& publicKeyPem);
// Empty when the PEM holds a 1024-bit RSA public key; else why not.
QString rsaKeyFault(const QByteArray& publicKeyPem);

enum class AesMode { cbc, ecb };
std::optional<QByteArray> aes128Encrypt(const QByteArray& plain, AesMode mode, const QByteArray& key,
                                        const QByteArray& iv = {});

}  // namespace music_api
