#pragma once

// The key store: a small place for the program's own secrets (today one:
// the key that protects the account secrets in the library database).
//
// Backends:
//  - the OS key store through QtKeychain (macOS Keychain, Secret Service on
//    Linux);
//  - a key file with mode 0600 in the settings folder, used when the OS key
//    store does not answer (the fallback is logged once);
//  - an in-memory store for tests.
// `makeHostKeyStore()` tries the OS store and falls back to the key file.
//
// Callers are on the UI thread (QtKeychain answers through its event loop).
// `read` gives none when the store answers that it holds nothing under the
// name; both calls throw KeyStoreError when the store cannot be used. Secrets
// are never logged.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

class KeyStoreError : public std::runtime_error {
 public:
  explicit KeyStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  virtual QCoro::Task<std::optional<QByteArray>> read(QString name) = 0;
  virtual QCoro::Task<> write(QString name, QByteArray secret) = 0;
  // For log lines: "keychain", "key file", "memory".
  virtual QString kind() const = 0;
};

// QtKeychain under the given service name.
std::unique_ptr<KeyStore> makeKeychainStore(const QString& service);
// One file per name, "<folder>/<name>.key", mode 0600, written atomically.
std::unique_ptr<KeyStore> makeKeyFileStore(const QString& folder);
// Volatile, for tests.
std::unique_ptr<KeyStore> makeMemoryKeyStore();
// Tries `primary`; when it fails (throws), logs once and uses `fallback` from
// then on. A name the primary does not hold is also looked up in the fallback,
// so a key written there in an earlier run is found again.
std::unique_ptr<KeyStore> makeFallbackKeyStore(std::unique_ptr<KeyStore> primary, std::unique_ptr<KeyStore> fallback);
// The OS key store ("lumo-music") with the key-file fallback in the settings folder.
std::unique_ptr<KeyStore> makeHostKeyStore();

// The settings folder (where the preferences file lives).
QString settingsFolder();

// The process-wide store: the host one until replaced (tests install a memory store).
KeyStore& keyStore();
void setKeyStore(std::unique_ptr<KeyStore> store);

}  // namespace platform
