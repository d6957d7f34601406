/*
 * Checks the key file store, the memory store and the fallback that joins two stores, all through
 * the same coroutine interface. runTask runs each task to its end, so a test reads like plain
 * calls. The file stores write below a temporary folder of the test, and a store that throws on
 * every read and write shows when the fallback changes over.
 */
#include "platform/key_store.h"

#include "foundation/log.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using lumo::test::runTask;

namespace {

// A key store that does not answer, like a Secret Service that is not running.
class DeadStore final : public platform::KeyStore {
 public:
  int calls = 0;
  QCoro::Task<std::optional<QByteArray>> read(QString) override {
    ++calls;
    throw platform::KeyStoreError(QStringLiteral("no service"));
    // Not reached, but a co_return is what makes this function a coroutine: the exception is then
    // kept in the task and comes out where it is awaited, not at the call.
    co_return std::nullopt;
  }
  QCoro::Task<> write(QString, QByteArray) override {
    ++calls;
    throw platform::KeyStoreError(QStringLiteral("no service"));
    co_return;
  }
  QString kind() const override { return QStringLiteral("dead store"); }
};

// QCoro's waitFor does not return when a task throws, so the stores are only
// driven through paths that succeed; the fallback catches the dead store's errors.

TEST(KeyStore, KeyFileIsPrivateAndReadBack) {
  QTemporaryDir dir;
  // The conf folder does not exist yet, so write() has to create it.
  auto store = platform::makeKeyFileStore(dir.path() + QStringLiteral("/conf"));
  EXPECT_FALSE(runTask(store->read(QStringLiteral("k"))));
  // The length is given because the bytes are not plain text: 2 + 6 + 1 = 9. The last one is not
  // valid UTF-8 and would not survive a detour through a string.
  const QByteArray secret("\x01\x02secret\xff", 9);
  runTask(store->write(QStringLiteral("k"), secret));
  EXPECT_EQ(runTask(store->read(QStringLiteral("k"))), secret);
  const QString path = dir.path() + QStringLiteral("/conf/k.key");
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(KeyStore, FallbackIsUsedAndLoggedOnceWhenTheStoreDoesNotAnswer) {
  QTemporaryDir dir;
  auto dead = std::make_unique<DeadStore>();
  // Kept because the pointer is moved away below; reading it at the end needs the fallback to keep
  // its first store after the failure.
  DeadStore* deadRef = dead.get();
  auto store = platform::makeFallbackKeyStore(std::move(dead), platform::makeKeyFileStore(dir.path()));
  QStringList errors;
  auto previous = Log::setSink([&](Log::Level level, const QString& m) {
    if (level == Log::Level::error) errors.append(m);
  });
  EXPECT_FALSE(runTask(store->read(QStringLiteral("k"))));
  runTask(store->write(QStringLiteral("k"), QByteArray("v")));
  EXPECT_EQ(runTask(store->read(QStringLiteral("k"))), QByteArray("v"));
  // The sink writes to the local list, so it must be gone before the test returns.
  Log::setSink(previous);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(deadRef->calls, 1);  // not asked again once it failed
  EXPECT_EQ(store->kind(), QStringLiteral("key file"));
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/k.key")));
}

TEST(KeyStore, KeyLeftInTheFileByAnEarlierRunIsFoundAgain) {
  QTemporaryDir dir;
  runTask(platform::makeKeyFileStore(dir.path())->write(QStringLiteral("k"), QByteArray("old")));
  // The memory store answers with nothing instead of failing, and the fallback must look in the
  // file in that case too.
  auto store = platform::makeFallbackKeyStore(platform::makeMemoryKeyStore(), platform::makeKeyFileStore(dir.path()));
  EXPECT_EQ(runTask(store->read(QStringLiteral("k"))), QByteArray("old"));
}

TEST(KeyStore, MemoryStoreKeepsValuesPerName) {
  auto store = platform::makeMemoryKeyStore();
  runTask(store->write(QStringLiteral("a"), QByteArray("1")));
  EXPECT_EQ(runTask(store->read(QStringLiteral("a"))), QByteArray("1"));
  EXPECT_FALSE(runTask(store->read(QStringLiteral("b"))));
}

}  // namespace
