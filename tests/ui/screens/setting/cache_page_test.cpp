// The download and cache settings: the measured folder, the clear dialog
// and the restart.

#include "ui/screens/setting/setting_fixture.h"

#include "ui/kit/material/button.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/cache_page.h"
#include "platform/process_control.h"
#include "database/database_service.h"
#include "library/local_paths.h"

#include "support/run_task.h"

#include <QProcess>
#include <QSettings>

#include <cstdio>

namespace {

using lumo::test::runTask;
using lumo::test::SettingFixture;
using lumo::test::waitUntil;

// Records the restart and what the disk looked like at that moment.
class RecordingProcess final : public platform::ProcessControl {
 public:
  // Installs itself as the process control of the whole program and the destructor takes it out
  // again. A recorder must therefore live until the restart under test is over, and two must not
  // overlap.
  explicit RecordingProcess(std::function<QString()> snapshot) : snapshot_(std::move(snapshot)) {
    platform::setProcessControl(this);
  }
  ~RecordingProcess() override { platform::setProcessControl(nullptr); }
  QString executablePath() const override { return QStringLiteral("/opt/lumo/lumo-music"); }
  // An argument with a space and non-ASCII letters, then an empty one. Joined with a bar they read
  // "--参数 一|", where the trailing bar shows that the empty argument was kept.
  QStringList arguments() const override { return {QStringLiteral("--参数 一"), QString()}; }
  // The snapshot runs inside the call, so the recorded step tells what was on the disk when the
  // new process would have started. Returning true reports a successful start.
  bool start(const QString& program, const QStringList& args) override {
    steps << QStringLiteral("start %1 [%2] with %3").arg(program, args.join(QLatin1Char('|')), snapshot_());
    return true;
  }
  // Only records the code and returns, so the test process lives on and can check what follows.
  void exit(int code) override { steps << QStringLiteral("exit %1").arg(code); }
  QStringList steps;

 private:
  std::function<QString()> snapshot_;
};

// A minimal track; inserting it brings the database file into being, so that checks for its
// presence or removal have something to look at.
Audio oneTrack() {
  Audio a;
  a.title = QStringLiteral("t");
  a.hash = 42;
  return a;
}

// Fixture for the cache page. Tests fill the videos folder below the documents folder, open the
// page and wait for the measurement, which arrives later through the event loop, before they
// compare sizes or press the clear button.
class CacheSettings : public SettingFixture {
 protected:
  QString videos() const { return documents + QStringLiteral("/videos"); }
  // Creates the missing folders of `name` first, so "sub/d.mp4" works in an empty directory. A
  // failed assertion here ends only this helper, not the calling test.
  void write(const QString& name, qsizetype bytes) {
    QDir().mkpath(QFileInfo(videos() + QLatin1Char('/') + name).path());
    QFile f(videos() + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Sparse: the size counts, not the blocks.
    ASSERT_TRUE(f.resize(bytes));
  }
  QString text(const char* name) { return find<kit::Text>(QString::fromLatin1(name))->text(); }
  // The label may not exist yet while the page is being built, so it is looked up before its text
  // is read; text() itself needs it to be there.
  void waitForMeasure(const QString& expected) {
    EXPECT_TRUE(waitUntil([&] { return find<kit::Text>("cachedSongs") && text("cachedSongs") == expected; }));
  }
  // The database lives where the first test of this process put it.
  static QString databaseFile() { return Database::instance().filePath(); }
};

TEST_F(CacheSettings, FreshInstallationShowsTheStoredEightBytesUntilMeasured) {
  // The starting value has to be the stored default, otherwise the text below would prove nothing.
  // Eight bytes round to 0.00GB.
  ASSERT_EQ(sCacheSize().get(), 8);
  // The measurement answers on a later turn of the loop; what shows first
  // comes from the settings.
  settingProvider().set(SettingType::cache);
  // The window is put together by hand instead of through open(), and the wait below ends as soon
  // as the label exists. The fixture owns `top` and through it the page.
  top = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(top.get());
  layout->addWidget(page = new SettingDetails);
  top->resize(kPageArea);
  top->show();
  ASSERT_TRUE(waitUntil([&] { return find<kit::Text>("cacheSize") != nullptr; }));
  EXPECT_EQ(text("cacheSize"), "0.00GB");
  shoot(QStringLiteral("cache_fresh"));
}

TEST_F(CacheSettings, MeasuresTheVideoFolderAndStoresItsSize) {
  // The sizes add up to 1.5 GiB: 1000 + 2000 + 3000 is 6000, which the last file leaves out of its
  // 1 GiB, and the fourth adds 512 MiB.
  write("a.mp4", 1000);
  write("b.mp4", 2000);
  write("c.mp4", 3000);
  write("sub/d.mp4", 512 * 1024 * 1024);
  write("sub/e.mp4", 1024 * 1024 * 1024 - 6000);
  open(SettingType::cache);
  // The count takes the direct entries of the folder, with a subfolder as one: a, b, c and sub
  // make 4, though there are five files. The size does include the files inside sub.
  waitForMeasure(QStringLiteral("4首"));
  EXPECT_EQ(text("cacheSize"), "1.50GB");
  EXPECT_EQ(sCacheSize().get(), 1536LL * 1024 * 1024);
  EXPECT_EQ(text("downloadedSongs"), "0首");
  EXPECT_EQ(find<kit::Switch>("autoCacheSwitch")->value(), true);
  shoot(QStringLiteral("cache_measured"));
}

TEST_F(CacheSettings, MissingFolderShowsAndStoresZero) {
  // A stale size is stored and no videos folder is written, so the zero can only come from a
  // measurement that found nothing.
  sCacheSize().set(12345);
  open(SettingType::cache);
  EXPECT_TRUE(waitUntil([&] { return sCacheSize().get() == 0; }));
  waitForMeasure(QStringLiteral("0首"));
  EXPECT_EQ(text("cacheSize"), "0.00GB");
}

TEST_F(CacheSettings, AutoCacheSwitchIsStored) {
  open(SettingType::cache);
  // The switch starts on, so the first click stores false and the second true. The setting changes
  // with the click itself, while the widget may follow on a later turn of the loop.
  for (bool expected : {false, true}) {
    QTest::mouseClick(find("autoCacheSwitch"), Qt::LeftButton);
    EXPECT_EQ(sAutoCache().get(), expected);
    EXPECT_TRUE(waitUntil([&] { return find<kit::Switch>("autoCacheSwitch")->value() == expected; }));
  }
}

TEST_F(CacheSettings, TheChosenDownloadFolderIsStoredAndShownAgain) {
  const QString first = dir.filePath(QStringLiteral("Downloads"));
  const QString chosen = dir.filePath(QStringLiteral("下载"));
  QDir().mkpath(chosen);
  sDownloadPath().set(first);
  open(SettingType::cache);
  EXPECT_EQ(find<kit::Button>("downloadPathLink")->fields().text, first);
  {
    // An empty optional plays a user who cancels the folder dialog; link and setting must both
    // keep the first path. The block ends this chooser before the next one is made.
    lumo::test::ScriptedChooser cancel(std::nullopt);
    QTest::mouseClick(find("changeDownloadPath"), Qt::LeftButton);
    settle();
    EXPECT_EQ(find<kit::Button>("downloadPathLink")->fields().text, first);
    EXPECT_EQ(sDownloadPath().get(), first);
  }
  {
    lumo::test::ScriptedChooser choose(chosen);
    QTest::mouseClick(find("changeDownloadPath"), Qt::LeftButton);
    settle();
    EXPECT_EQ(find<kit::Button>("downloadPathLink")->fields().text, chosen);
    EXPECT_EQ(sDownloadPath().get(), chosen);
  }
  lumo::test::RecordingOpener opener;
  QTest::mouseClick(find("downloadPathLink"), Qt::LeftButton);
  // The link opens the folder as a file URL, and the exact list shows that neither of the folder
  // choices opened anything.
  EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(chosen)});
  // The page opened again, after the page state has gone, shows the choice.
  top.reset();
  settle();
  open(SettingType::cache);
  EXPECT_EQ(find<kit::Button>("downloadPathLink")->fields().text, chosen);
}

TEST_F(CacheSettings, DialogAsksWithTheWarningAndCancelChangesNothing) {
  write("a.mp4", 10);
  // Makes sure that the database file exists, so that finding it after the cancel means it was
  // spared.
  runTask(Database::instance().insertItem(0, oneTrack()));
  RecordingProcess process([] { return QString(); });
  open(SettingType::cache);
  waitForMeasure(QStringLiteral("1首"));
  QTest::mouseClick(find("clearButton"), Qt::LeftButton);
  auto* dialog = find("clearDialog");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->findChild<kit::Text*>("confirmTitle")->text(), "是否确认清除缓存？");
  EXPECT_EQ(dialog->findChild<kit::Text*>("confirmMessage")->text(), CachePage::clearMessage());
  EXPECT_TRUE(dialog->findChild<QWidget*>("confirmButton"));
  shoot(QStringLiteral("cache_dialog"));
  QTest::mouseClick(dialog->findChild<QWidget*>("cancelButton"), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return find("clearDialog") == nullptr; }));
  EXPECT_TRUE(QFileInfo::exists(videos() + QStringLiteral("/a.mp4")));
  EXPECT_TRUE(QFileInfo::exists(databaseFile()));
  EXPECT_TRUE(process.steps.isEmpty());
  // The measured size of the one file, 10 bytes, is still stored; a clear would have left 0.
  EXPECT_EQ(sCacheSize().get(), 10);
}

TEST_F(CacheSettings, ConfirmClearsInOrderThenRestartsWithTheSameArguments) {
  write("a.mp4", 10);
  write("sub/b.mp4", 10);
  runTask(Database::instance().insertItem(0, oneTrack()));
  // The local folders are a setting the clear must not touch; the value is compared again at the
  // end.
  sLocalPaths().set(AudioPath{dir.path(), QStringLiteral("kept"), true}.toString());
  const QString settingsFile = Shared::filePath();
  // Called from start(), this looks at the videos folder, the database file and the stored size.
  // One recorded line thereby proves that all three were dealt with before the new process was
  // started.
  RecordingProcess process([&] {
    // What a new process would find on the disk.
    const QString stored = QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("cacheSize")).toString();
    return QStringLiteral("videos:%1 database:%2 cacheSize:%3")
        .arg(QFileInfo::exists(videos()) ? "yes" : "no", QFileInfo::exists(databaseFile()) ? "yes" : "no", stored);
  });
  open(SettingType::cache);
  waitForMeasure(QStringLiteral("2首"));
  QTest::mouseClick(find("clearButton"), Qt::LeftButton);
  QTest::mouseClick(find("clearDialog")->findChild<QWidget*>("confirmButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return process.steps.size() == 2; }));
  // Both the order and the number of steps count: start with the unchanged arguments, then exit
  // with 0, and nothing else.
  EXPECT_EQ(process.steps, (QStringList{"start /opt/lumo/lumo-music [--参数 一|] with videos:no database:no cacheSize:0",
                                        "exit 0"}));
  EXPECT_TRUE(find("clearDialog")) << "the dialog stays until the process ends";
  const AudioPath kept{dir.path(), QStringLiteral("kept"), true};
  EXPECT_EQ(sLocalPaths().get(), kept.toString());
  // The page is still open because the recorder does not really exit, and its count has to follow
  // the clear.
  EXPECT_EQ(text("cachedSongs"), "0首");
}

// The confirmed clear hands the deleting to a worker: the clear returns to
// the event loop before the folder is cleared (the stored size is still the
// measured one then), and the steps after it wait for it as before. (The
// clear is started as the dialog starts it; the dialog itself takes one
// confirm per process, which ConfirmClearsInOrder... has.)
TEST_F(CacheSettings, TheClearLeavesTheDeletingToAWorker) {
  // Spreads 50 files over sub0 to sub4, ten in each; i = 7 gives sub2/v7.mp4. The page therefore
  // counts 5 entries and 50 * 1024 = 51200 bytes.
  for (int i = 0; i < 50; ++i) write(QStringLiteral("sub%1/v%2.mp4").arg(i % 5).arg(i), 1024);
  RecordingProcess process([&] { return QStringLiteral("videos:%1").arg(QFileInfo::exists(videos()) ? "yes" : "no"); });
  open(SettingType::cache);
  waitForMeasure(QStringLiteral("5首"));
  ASSERT_EQ(cacheProvider().notifier().cacheSize, 50 * 1024);
  // The task is kept and finished by runTask below. No event loop runs between this call and the
  // next two checks, so they see the state exactly as the call left it.
  auto clearing = cache_page::clearAndRestart();
  EXPECT_EQ(cacheProvider().notifier().cacheSize, 50 * 1024) << "the folder was deleted on the UI thread";
  EXPECT_TRUE(process.steps.isEmpty());
  runTask(std::move(clearing));
  EXPECT_EQ(process.steps, (QStringList{"start /opt/lumo/lumo-music [--参数 一|] with videos:no", "exit 0"}));
  EXPECT_EQ(cacheProvider().notifier().cacheSize, 0);
  EXPECT_FALSE(QFileInfo::exists(videos()));
  waitForMeasure(QStringLiteral("0首"));
}

// The child side of ClearingForRealRestartsTheProgram: the first run clears
// through the real process control; the run it starts reports its arguments.
TEST(CacheClearChild, ClearsAndRestarts) {
  // The variable both marks the process as the child and names the folder it works in. Without it,
  // as in an ordinary run, the test is skipped.
  const QString root = qEnvironmentVariable("LUMO_CLEAR_CHILD");
  if (root.isEmpty()) GTEST_SKIP() << "runs only as the child of ClearingForRealRestartsTheProgram";
  // This file tells the two runs apart. The restarted program enters the same test again through
  // the inherited environment, finds the marker and only reports.
  QFile marker(root + QStringLiteral("/first-run"));
  if (marker.exists()) {
    QFile second(root + QStringLiteral("/second-run"));
    second.open(QIODevice::WriteOnly);
    // The program name is dropped and the rest is written one argument per line, which the parent
    // compares with what it passed.
    second.write(QCoreApplication::arguments().mid(1).join(QLatin1Char('\n')).toUtf8());
    return;
  }
  // The marker has to exist before the clear; without it the restarted program would clear and
  // restart again, without end.
  marker.open(QIODevice::WriteOnly);
  marker.close();
  // This test has no fixture, so it sets up settings, documents folder, key store and player
  // itself. All paths lie below the given root, away from those of the parent test.
  Shared::init(root + QStringLiteral("/settings.ini"));
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(root + QStringLiteral("/Documents")));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  play_service::configurePlayer({QStringLiteral("null")});
  runTask(Database::instance().insertItem(0, oneTrack()));
  // Pins the path that the parent later looks for, so that a missing file there means deleted and
  // not stored elsewhere.
  ASSERT_EQ(Database::instance().filePath(), root + QStringLiteral("/Documents/database/db.sqlite"));
  ASSERT_TRUE(QFileInfo::exists(Database::instance().filePath()));
  runTask(cache_page::clearAndRestart());
}

TEST_F(CacheSettings, ClearingForRealRestartsTheProgram) {
  // Keeps a child from starting children of its own if the filter ever lets this test through.
  if (qEnvironmentVariableIsSet("LUMO_CLEAR_CHILD")) GTEST_SKIP() << "not inside the child";
  const QString root = dir.filePath(QStringLiteral("child"));
  QDir().mkpath(root + QStringLiteral("/Documents/videos/sub"));
  QFile(root + QStringLiteral("/Documents/videos/sub/v.mp4")).open(QIODevice::WriteOnly);
  {
    // The block matters: QSettings writes its pending values when it is destroyed, and the child
    // must find them in the file.
    QSettings s(root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("videoPath"), root + QStringLiteral("/Documents/videos"));
    s.setValue(QStringLiteral("localPaths"), QStringLiteral("kept"));
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMO_CLEAR_CHILD"), root);
  // GoogleTest takes its own flags out of the argument list the program
  // sees, so the filter goes through the environment and the arguments are
  // ones it leaves alone.
  env.insert(QStringLiteral("GTEST_FILTER"), QStringLiteral("CacheClearChild.ClearsAndRestarts"));
  child.setProcessEnvironment(env);
  // A space, non-ASCII letters, an equals sign and a short option all have to come through the
  // restart unchanged.
  const QStringList args{QStringLiteral("--库 路径=/a b"), QStringLiteral("-x")};
  // The restarted process inherits the output: a file outlives this pipe.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.setStandardOutputFile(root + QStringLiteral("/output.log"));
  // Starts this same test program again; the filter in the environment leaves it just the child
  // test.
  child.start(QCoreApplication::applicationFilePath(), args);
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  // The second run is started by the child, so `child` knows nothing of it and its report is
  // polled instead. The size is tested and not the existence, because the file is empty between
  // opening and writing.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(root + QStringLiteral("/second-run")).size() > 0; }, 60000));
  QFile second(root + QStringLiteral("/second-run"));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(second.readAll()), args.join(QLatin1Char('\n')));
  // Of the database only the file goes and its folder stays, whereas the videos folder is removed
  // as a whole.
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Documents/database/db.sqlite")));
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Documents/database")).isDir());
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Documents/videos")));
  // Read back from the file: the unrelated setting is untouched and the stored size is 0.
  QSettings kept(root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
  EXPECT_EQ(kept.value(QStringLiteral("localPaths")).toString(), "kept");
  EXPECT_EQ(kept.value(QStringLiteral("cacheSize")).toString(), "0");
}

}  // namespace
