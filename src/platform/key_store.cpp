/*
 * Stores named secrets in the system keychain, in files or in memory, behind one coroutine
 * interface. A wrapper joins two stores: calls go to the primary until a KeyStoreError is caught,
 * then that call and later ones go to the second. The wrapper depends on the difference between an
 * empty optional, which means no such entry, and an exception, which means the store is unusable.
 * One process-wide store is built on first use unless another was installed before.
 */
#include "platform/key_store.h"

#include "foundation/cache_file.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

namespace platform {
namespace {

class KeychainStore final : public KeyStore {
 public:
  explicit KeychainStore(QString service) : service_(std::move(service)) {}

  QCoro::Task<std::optional<QByteArray>> read(QString name) override {
    QKeychain::ReadPasswordJob job(service_);
    // The job is a local in the coroutine frame, so QtKeychain must not delete it by itself after
    // it finishes.
    job.setAutoDelete(false);
    job.setKey(name);
    job.start();
    // Suspends until the keychain answers. The frame keeps `job` and `name` alive meanwhile, and
    // the thread's event loop must run for the signal to arrive.
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A missing entry is a valid answer, not a failure: throwing here would make FallbackStore
    // give up a working keychain.
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
      throw KeyStoreError(QStringLiteral("key store: %1").arg(job.errorString()));
    co_return job.binaryData();
  }

  QCoro::Task<> write(QString name, QByteArray secret) override {
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(name);
    job.setBinaryData(secret);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError)
      throw KeyStoreError(QStringLiteral("key store: %1").arg(job.errorString()));
  }

  QString kind() const override { return QStringLiteral("keychain"); }

 private:
  QString service_;
};

class KeyFileStore final : public KeyStore {
 public:
  explicit KeyFileStore(QString folder) : folder_(std::move(folder)) {}

  QCoro::Task<std::optional<QByteArray>> read(QString name) override {
    QFile file(pathOf(name));
    if (!file.exists()) co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw KeyStoreError(QStringLiteral("key file: cannot read %1").arg(file.fileName()));
    // trimmed() drops the newline that write() appends before the Base64 text is decoded. An empty
    // file gives an empty array, not nullopt.
    co_return QByteArray::fromBase64(file.readAll().trimmed());
  }

  QCoro::Task<> write(QString name, QByteArray secret) override {
    // mkpath() also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(folder_)) throw KeyStoreError(QStringLiteral("key file: cannot create %1").arg(folder_));
    // QSaveFile writes to a temporary file. If opening, setting permissions or writing fails, the
    // chain below stops before the commit and a key stored earlier stays as it was.
    QSaveFile file(pathOf(name));
    // Restrict the permissions before any byte of the secret is written.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(secret.toBase64() + '\n') < 0 || !cache_file::commit(file))
      throw KeyStoreError(QStringLiteral("key file: cannot write %1").arg(file.fileName()));
    // Nothing is awaited here, so this statement is what makes the function a coroutine.
    co_return;
  }

  QString kind() const override { return QStringLiteral("key file"); }

 private:
  QString pathOf(const QString& name) const { return folder_ + QLatin1Char('/') + name + QStringLiteral(".key"); }
  QString folder_;
};

class MemoryStore final : public KeyStore {
 public:
  QCoro::Task<std::optional<QByteArray>> read(QString name) override {
    auto it = items_.constFind(name);
    if (it == items_.constEnd()) co_return std::nullopt;
    co_return QByteArray(*it);
  }
  QCoro::Task<> write(QString name, QByteArray secret) override {
    items_.insert(name, secret);
    co_return;
  }
  QString kind() const override { return QStringLiteral("memory"); }

 private:
  QHash<QString, QByteArray> items_;
};

class FallbackStore final : public KeyStore {
 public:
  // Owns both stores. Neither may be null, since they are used without a check.
  FallbackStore(std::unique_ptr<KeyStore> primary, std::unique_ptr<KeyStore> fallback)
      : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

  QCoro::Task<std::optional<QByteArray>> read(QString name) override {
    if (!usingFallback_) {
      try {
        auto value = co_await primary_->read(name);
        if (value) co_return value;
        // Not in the primary: a key written to the fallback in an earlier run.
        co_return co_await fallback_->read(name);
      } catch (const KeyStoreError& e) {
        // C++ forbids co_await inside a handler, so the catch block only flips the flag and the
        // fallback is read after it.
        switchToFallback(e);
      }
    }
    co_return co_await fallback_->read(name);
  }

  QCoro::Task<> write(QString name, QByteArray secret) override {
    if (!usingFallback_) {
      try {
        co_await primary_->write(name, secret);
        co_return;
      } catch (const KeyStoreError& e) {
        // The secret was passed to the primary as a copy, so it is still whole for the write to
        // the fallback below.
        switchToFallback(e);
      }
    }
    co_await fallback_->write(name, secret);
  }

  QString kind() const override { return usingFallback_ ? fallback_->kind() : primary_->kind(); }

 private:
  // One way: nothing sets the flag back, so this object stays on the fallback for the rest of its
  // life, and kind() reports the fallback from then on.
  void switchToFallback(const KeyStoreError& e) {
    usingFallback_ = true;
    Log::e(QStringLiteral("The %1 does not answer (%2); keeping the database key in a %3 instead")
               .arg(primary_->kind(), QString::fromStdString(e.what()), fallback_->kind()));
  }

  std::unique_ptr<KeyStore> primary_;
  std::unique_ptr<KeyStore> fallback_;
  bool usingFallback_ = false;
};

// A function-local static is constructed at the first call, so use does not depend on the
// initialisation order of globals.
std::unique_ptr<KeyStore>& instance() {
  static std::unique_ptr<KeyStore> store;
  return store;
}

}  // namespace

std::unique_ptr<KeyStore> makeKeychainStore(const QString& service) { return std::make_unique<KeychainStore>(service); }
std::unique_ptr<KeyStore> makeKeyFileStore(const QString& folder) { return std::make_unique<KeyFileStore>(folder); }
std::unique_ptr<KeyStore> makeMemoryKeyStore() { return std::make_unique<MemoryStore>(); }
std::unique_ptr<KeyStore> makeFallbackKeyStore(std::unique_ptr<KeyStore> primary, std::unique_ptr<KeyStore> fallback) {
  return std::make_unique<FallbackStore>(std::move(primary), std::move(fallback));
}

// The folder is worked out once, here. If the shared storage opens later, the key file's place
// does not follow it.
std::unique_ptr<KeyStore> makeHostKeyStore() {
  return makeFallbackKeyStore(makeKeychainStore(QStringLiteral("lumo-music")), makeKeyFileStore(settingsFolder()));
}

QString settingsFolder() {
  // The folder holding the open storage file wins: /a/b/prefs gives /a/b. Without an open file, or
  // with an empty path, Qt's per-user configuration folder is used.
  if (Shared::isOpen() && !Shared::filePath().isEmpty()) return QFileInfo(Shared::filePath()).absolutePath();
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

KeyStore& keyStore() {
  if (!instance()) instance() = makeHostKeyStore();
  return *instance();
}

// Destroys the former store, so references from keyStore() become invalid and none of its reads or
// writes may still be suspended. Passing null makes the next keyStore() build the host store
// again.
void setKeyStore(std::unique_ptr<KeyStore> store) { instance() = std::move(store); }

}  // namespace platform
