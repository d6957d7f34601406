/*
 * Checks what start-up does to the settings and data folders, what it leaves for later, and how
 * the download folder follows from the documents folder. The fixture replaces the entries of
 * Global::steps() with lambdas that append a name to one shared list; the http and shared ones
 * still run the real initialisers. Tests that need earlier settings write them through Shared
 * first, then run Global::init on the same settings file.
 */
#include "app/global.h"

#include "foundation/http.h"
#include "foundation/storage.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Global::init against a temporary home: settings file and documents folder
// of our own, the other steps recorded.
class GlobalInit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path ends in "/Documents" because the download folder is worked out from that ending:
    // here it becomes "/Users/a/Downloads" under the temporary root.
    documents = root.path() + QStringLiteral("/Users/a/Documents");
    settingsFile = root.filePath(QStringLiteral("settings.ini"));
    platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(documents));
    auto& s = Global::steps();
    s.httpInit = [this] {
      order << "http";
      Http::init();
    };
    s.sharedInit = [this] {
      order << "shared";
      Shared::init(settingsFile);
    };
    s.getCookie = [this] { order << "cookie"; };
    s.checkPermission = [this] { order << "permission"; };
    s.textTheme = [this] { order << "textTheme"; };
  }

  QTemporaryDir root;
  QString documents, settingsFile;
  QStringList order;
};

TEST_F(GlobalInit, RunsItsStepsInOrder) {
  Global::init();
  // "cookie" and "permission" must be absent at this point; startRequests adds them below.
  EXPECT_EQ(order, (QStringList{"http", "shared", "textTheme"}));
  EXPECT_TRUE(Http::isInitialised());
  // The background requests are start-up's to send, after the first frame.
  Global::startRequests();
  EXPECT_EQ(order, (QStringList{"http", "shared", "textTheme", "cookie", "permission"}));
}

TEST_F(GlobalInit, FirstStartFillsEveryDataFolderAndCreatesThem) {
  Global::init();
  const QString home = root.path() + QStringLiteral("/Users/a");
  EXPECT_EQ(sDownloadPath().get(), home + QStringLiteral("/Downloads"));
  EXPECT_EQ(sImagePath().get(), documents + QStringLiteral("/covers"));
  EXPECT_EQ(sVideoPath().get(), documents + QStringLiteral("/videos"));
  EXPECT_EQ(sLyricPath().get(), documents + QStringLiteral("/lyrics"));
  for (const QString& p : {sDownloadPath().get(), sImagePath().get(), sVideoPath().get(), sLyricPath().get()})
    EXPECT_TRUE(QFileInfo(p).isDir()) << p.toStdString();
}

TEST_F(GlobalInit, LaterStartKeepsDownloadPathAndRewritesTheOthers) {
  const QString chosen = root.path() + QStringLiteral("/elsewhere/not-created");
  // Opens the settings file ahead of Global::init, so that the values set here count as left by an
  // earlier run.
  Shared::init(settingsFile);
  sDownloadPath().set(chosen);
  sImagePath().set(QStringLiteral("/old/documents/covers"));
  Shared::sync();
  // The lyrics folder exists already while covers does not, so one init meets both cases.
  QDir().mkpath(documents + QStringLiteral("/lyrics"));

  Global::init();
  EXPECT_EQ(sDownloadPath().get(), chosen);
  EXPECT_FALSE(QFileInfo::exists(chosen));  // a user's choice is neither tested nor created
  EXPECT_EQ(sImagePath().get(), documents + QStringLiteral("/covers"));
  EXPECT_TRUE(QFileInfo(documents + QStringLiteral("/covers")).isDir());  // deleted meanwhile: made again
}

TEST_F(GlobalInit, RemovesTheUpdateReminderKeysAndNothingElse) {
  Shared::init(settingsFile);
  for (const char* key : Global::kUpdateReminderKeys) Shared::setString(QString::fromLatin1(key), QStringLiteral("x"));
  // A setting outside the key list, there to show that the removal spares it.
  sColorMode().set(2);
  Shared::sync();
  Global::init();
  for (const char* key : Global::kUpdateReminderKeys) EXPECT_FALSE(Shared::contains(QString::fromLatin1(key))) << key;
  EXPECT_EQ(sColorMode().get(), 2);
}

// Only a whole last path part is replaced, and only once: "/home/c/Documents/Documents" keeps its
// first "Documents", while "MyDocuments" is no match and just gets "/Downloads" added.
TEST(Global, DownloadFolderRemovesOneTrailingDocumentsOnly) {
  struct Row {
    const char* documents;
    const char* expected;
  };
  for (const Row r : {Row{"/Users/a/Documents", "/Users/a/Downloads"},
                      Row{"/home/b/文档", "/home/b/文档/Downloads"},
                      Row{"/Documents/x", "/Documents/x/Downloads"},
                      Row{"/home/c/Documents/Documents", "/home/c/Documents/Downloads"},
                      Row{"/home/d/MyDocuments", "/home/d/MyDocuments/Downloads"}})
    EXPECT_EQ(Global::downloadFolderFor(QString::fromUtf8(r.documents)), QString::fromUtf8(r.expected)) << r.documents;
}

}  // namespace
