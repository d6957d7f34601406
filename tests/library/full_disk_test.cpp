// Every writer of the program's files on a full disk: the write reports
// failure, the file it was to replace holds what it held, the track's other
// lyric files stay, and nothing new is left in the folder (no temporary, no
// empty target). The disk fills by a file-size limit
// (support/file_size_limit.h): Qt's QFile::write still succeeds into its
// buffer and only the flush fails, as on a full disk.

#include "foundation/cache_file.h"
#include "foundation/http.h"
#include "foundation/storage.h"
#include "library/scan/folder_scan.h"
#include "lyrics/lyric_service.h"
#include "platform/key_store.h"

#include "support/file_size_limit.h"
#include "support/http_fixture.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace lumo::test;

// What the limit lets a file hold: less than any new content below, more
// than nothing, so a write stops part way as on a disk that fills up.
constexpr rlim_t kRoomLeft = 100;

// New content: more than the room left, less than Qt's write buffer.
QByteArray newContent(char fill = 'n') { return QByteArray(2000, fill); }

QMap<QString, QByteArray> filesIn(const QString& folder) {
  QMap<QString, QByteArray> out;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    QFile f(dir.filePath(name));
    out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
  }
  return out;
}

bool put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

struct Writer {
  const char* what;
  // The files in the folder before the write (the one it replaces, and a
  // track's other lyric files).
  QMap<QString, QByteArray> before;
  // Writes into the folder; true when it reports success.
  std::function<bool(const QString& folder)> write;
};

TEST(FullDisk, EveryWriterReportsFailureAndLeavesTheOldFilesAsTheyWere) {
  HttpFixture server;
  server.route(QStringLiteral("/video.mp4"), [](const HttpFixture::Request&) {
    return HttpFixture::Response::bytes(newContent('v'), "video/mp4");
  });
  const QTemporaryDir elsewhere;

  const QList<Writer> writers{
      {"a cache file over an older one",
       {{"1.lrc", "[00:01.00]old"}},
       [](const QString& folder) { return cache_file::writeAtomically(folder + "/1.lrc", newContent()); }},
      {"a cover file of the scan",
       {},
       [](const QString& folder) {
         folder_scan::CoverWriter covers;
         return covers.write(folder + "/2.jpg", newContent());
       }},
      {"the scan's lyric cache, the track's other lyric kept until the new one is safe",
       {{"3.lrc", "[00:01.00]chosen by the user"}},
       [](const QString& folder) {
         return lyric_service::refreshCacheFile(folder, QStringLiteral("3.mp3"), newContent(), QStringLiteral(".krc"));
       }},
      {"the scan's lyric cache over the same kind",
       {{"4.lrc", "[00:01.00]old"}, {"4.qrc", "old qrc"}},
       [](const QString& folder) {
         return lyric_service::refreshCacheFile(folder, QStringLiteral("4.mp3"), newContent(), QStringLiteral(".lrc"));
       }},
      {"a lyric stored by the user, flushed",
       {{"5.lrc", "[00:01.00]old"}, {"5.krc", "old krc"}},
       [](const QString& folder) {
         return lyric_service::replaceCacheFile(folder, QStringLiteral("5.mp3"), newContent(), QStringLiteral(".lrc"),
                                                lyric_service::Flush::toDisk);
       }},
      {"a lyric stored without flushing",
       {{"6.krc", "old krc"}},
       [](const QString& folder) {
         return lyric_service::replaceCacheFile(folder, QStringLiteral("6.mp3"), newContent(), QStringLiteral(".lrc"),
                                                lyric_service::Flush::no);
       }},
      {"the settings file",
       {{"settings.ini", "[General]\nvolume=33\n"}},
       [&elsewhere](const QString& folder) {
         Shared::init(folder + "/settings.ini");
         bool told = false;
         const auto scope = Shared::onWriteFailed().scoped([&told](const QString&, bool) { told = true; });
         Shared::setString(QStringLiteral("note"), QString::fromLatin1(newContent()));
         Shared::sync();
         // Away from the folder before the disk has room again.
         Shared::init(elsewhere.filePath(QStringLiteral("settings.ini")));
         return !told;
       }},
      {"a download over an older file",
       {{"7.mp4", "old video"}},
       [&server](const QString& folder) {
         try {
           runTask(Http::download(server.url(QStringLiteral("/video.mp4")), folder + "/7.mp4"));
           return true;
         } catch (const Http::HttpError&) {
           return false;
         }
       }},
      {"the key file",
       {{"library.key", "b2xkIGtleQ==\n"}},
       [](const QString& folder) {
         try {
           runTask(platform::makeKeyFileStore(folder)->write(QStringLiteral("library"), newContent()));
           return true;
         } catch (const platform::KeyStoreError&) {
           return false;
         }
       }},
  };

  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    QTemporaryDir dir;
    for (auto it = w.before.cbegin(); it != w.before.cend(); ++it) ASSERT_TRUE(put(dir.filePath(it.key()), it.value()));
    bool reported = true;
    {
      FileSizeLimit full(kRoomLeft);
      ASSERT_TRUE(full.active());
      reported = w.write(dir.path());
    }
    EXPECT_FALSE(reported) << "a write on a full disk reported success";
    EXPECT_EQ(filesIn(dir.path()), w.before);

    // With room again the same write goes through: the failure was the disk's.
    EXPECT_TRUE(w.write(dir.path()));
    EXPECT_NE(filesIn(dir.path()), w.before);
  }
}

}  // namespace
