#include "foundation/storage.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { Shared::init(dir.filePath(QStringLiteral("settings.ini"))); }

  // What a restart sees: a copy of the file opened afresh (a second QSettings
  // on the same path in one process would answer from its cache).
  void restart() {
    Shared::sync();
    const QString copy = dir.filePath(QStringLiteral("restart-%1.ini").arg(++restarts));
    // An empty store writes no file at all.
    if (QFile::exists(Shared::filePath())) {
      ASSERT_TRUE(QFile::copy(Shared::filePath(), copy));
    }
    Shared::init(copy);
  }

  QTemporaryDir dir;
  int restarts = 0;
};

struct Default {
  QString key;
  QVariant value;
  std::function<QVariant()> read;
};

TEST_F(Settings, EveryNeverWrittenSettingReadsItsDefault) {
  const QList<Default> table = {
      {"alistUsed", false, [] { return QVariant(sAlistUsed().get()); }},
      {"webdavUsed", false, [] { return QVariant(sWebDAVUsed().get()); }},
      {"baiduUsed", false, [] { return QVariant(sBaiduUsed().get()); }},
      {"aliyunUsed", false, [] { return QVariant(sAliyunUsed().get()); }},
      {"pan123Used", false, [] { return QVariant(sPan123Used().get()); }},
      {"quarkUsed", false, [] { return QVariant(sQuarkUsed().get()); }},
      {"jellyfinUsed", false, [] { return QVariant(sJellyfinUsed().get()); }},
      {"navidromeUsed", false, [] { return QVariant(sNavidromeUsed().get()); }},
      {"embyUsed", false, [] { return QVariant(sEmbyUsed().get()); }},
      {"subsonicUsed", false, [] { return QVariant(sSubsonicUsed().get()); }},
      {"alistUser", QString(), [] { return QVariant(sAlistUser().get()); }},
      {"webdavUser", QString(), [] { return QVariant(sWebDAVUser().get()); }},
      {"baiduUser", QString(), [] { return QVariant(sBaiduUser().get()); }},
      {"aliyunUser", QString(), [] { return QVariant(sAliyunUser().get()); }},
      {"pan123User", QString(), [] { return QVariant(sPan123User().get()); }},
      {"quarkUser", QString(), [] { return QVariant(sQuarkUser().get()); }},
      {"jellyfinUser", QString(), [] { return QVariant(sJellyfinUser().get()); }},
      {"navidromeUser", QString(), [] { return QVariant(sNavidromeUser().get()); }},
      {"embyUser", QString(), [] { return QVariant(sEmbyUser().get()); }},
      {"subsonicUser", QString(), [] { return QVariant(sSubsonicUser().get()); }},
      {"lyricPath", QString(), [] { return QVariant(sLyricPath().get()); }},
      {"videoPath", QString(), [] { return QVariant(sVideoPath().get()); }},
      {"imagePath", QString(), [] { return QVariant(sImagePath().get()); }},
      {"downloadPath", QString(), [] { return QVariant(sDownloadPath().get()); }},
      {"localPaths", QString(), [] { return QVariant(sLocalPaths().get()); }},
      {"bilibiliPermission", QString(), [] { return QVariant(sBilibiliPermission().get()); }},
      {"netePermission", QString(), [] { return QVariant(sNetePermission().get()); }},
      {"kugouPermission", QString(), [] { return QVariant(sKugouPermission().get()); }},
      {"qqPermission", QString(), [] { return QVariant(sQQPermission().get()); }},
      {"displaySize", QStringLiteral("1124.0x760.0"), [] { return QVariant(sDisplaySize().get()); }},
      {"musicQuality", 0, [] { return QVariant(sMusicQuality().get()); }},
      {"colorMode", 4, [] { return QVariant(sColorMode().get()); }},
      {"position", 0, [] { return QVariant(sPosition().get()); }},
      {"releaseMode", 0, [] { return QVariant(sReleaseMode().get()); }},
      {"themeMode", 0, [] { return QVariant(sThemeMode().get()); }},
      {"animateSpeed", 2, [] { return QVariant(sAnimateSpeed().get()); }},
      {"radiusWidth", 1, [] { return QVariant(sRadiusWidth().get()); }},
      {"cacheSize", qint64(8), [] { return QVariant(sCacheSize().get()); }},
      {"darkSideTimeout", qint64(0), [] { return QVariant(sDarkSideTimeout().get()); }},
      {"lightSideTimeout", qint64(0), [] { return QVariant(sLightSideTimeout().get()); }},
      {"popularTimeout", qint64(0), [] { return QVariant(sPopularTimeout().get()); }},
      {"toplistTimeout", qint64(0), [] { return QVariant(sToplistTimeout().get()); }},
      {"volume", 80.0, [] { return QVariant(sVolume().get()); }},
      {"autoCache", true, [] { return QVariant(sAutoCache().get()); }},
      {"globalHotkey", true, [] { return QVariant(sGlobalHotkey().get()); }},
  };
  EXPECT_EQ(table.size(), 45);
  for (const Default& d : table) {
    const QVariant v = d.read();
    EXPECT_EQ(v, d.value) << d.key.toStdString();
    EXPECT_EQ(v.typeId(), d.value.typeId()) << d.key.toStdString();
    EXPECT_FALSE(Shared::contains(d.key)) << d.key.toStdString();
  }
  // The keys are the ones above, one per setting object.
  EXPECT_EQ(sWebDAVUsed().key(), QStringLiteral("webdavUsed"));
  EXPECT_EQ(sQQPermission().key(), QStringLiteral("qqPermission"));
  EXPECT_EQ(sNetePermission().key(), QStringLiteral("netePermission"));
}

TEST_F(Settings, ValuesKeepTheirTypeAcrossARestart) {
  const QString localPaths =
      QStringLiteral(R"({"path":"/home/a/音乐","name":"音乐","show":true}*oongosfdy*{"path":"/b, c","name":"b","show":false})");
  sAutoCache().set(false);
  sGlobalHotkey().set(true);
  sColorMode().set(7);
  sVolume().set(55.5);
  sPopularTimeout().set(Q_INT64_C(1734000000123));  // milliseconds since 1970 outgrow 32 bits
  sCacheSize().set(Q_INT64_C(5368709120));          // 5 GiB of videos
  sLocalPaths().set(localPaths);
  sDownloadPath().set(QStringLiteral("@/下载"));
  sDisplaySize().set(QStringLiteral("1300.5x800.0"));
  Shared::setStringList(QStringLiteral("one"), {QStringLiteral("solo")});
  Shared::setStringList(QStringLiteral("none"), {});
  Shared::setStringList(QStringLiteral("many"), {QStringLiteral("a,b"), QStringLiteral("c")});

  // A read right after a write sees the new value.
  EXPECT_EQ(sColorMode().get(), 7);
  restart();

  EXPECT_EQ(sAutoCache().get(), false);
  EXPECT_EQ(sGlobalHotkey().get(), true);
  EXPECT_EQ(sColorMode().get(), 7);
  EXPECT_DOUBLE_EQ(sVolume().get(), 55.5);
  EXPECT_EQ(sPopularTimeout().get(), Q_INT64_C(1734000000123));
  EXPECT_EQ(sCacheSize().get(), Q_INT64_C(5368709120));
  EXPECT_EQ(sLocalPaths().get(), localPaths);
  EXPECT_EQ(sDownloadPath().get(), QStringLiteral("@/下载"));
  EXPECT_EQ(displaySize(), QSizeF(1300.5, 800));
  EXPECT_EQ(Shared::getStringList(QStringLiteral("one"), {}), QStringList{QStringLiteral("solo")});
  EXPECT_EQ(Shared::getStringList(QStringLiteral("none"), {QStringLiteral("default")}), QStringList{});
  EXPECT_EQ(Shared::getStringList(QStringLiteral("many"), {}), (QStringList{QStringLiteral("a,b"), QStringLiteral("c")}));
  EXPECT_EQ(Shared::getStringList(QStringLiteral("absent"), {QStringLiteral("d")}), QStringList{QStringLiteral("d")});
}

TEST_F(Settings, RemovedKeyReadsItsDefaultAgain) {
  Shared::setString(QStringLiteral("lastVersionAlerted"), QStringLiteral("1.2.0"));
  Shared::remove(QStringLiteral("lastVersionAlerted"));
  restart();
  EXPECT_FALSE(Shared::contains(QStringLiteral("lastVersionAlerted")));
}

// Whether the settings file was written anew since `before` (a write
// replaces the file, so it is another file then).
bool rewritten(const QString& path, const struct stat& before) {
  struct stat now {};
  if (::stat(QFile::encodeName(path).constData(), &now) != 0) return true;
  return now.st_ino != before.st_ino || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
         now.st_mtim.tv_sec != before.st_mtim.tv_sec;
}

TEST_F(Settings, StoringWhatIsStoredOrRemovingWhatIsAbsentLeavesTheFileAlone) {
  sImagePath().set(QStringLiteral("/home/a/Documents/covers"));
  sDisplaySize().set(QStringLiteral("1300.5x800.0"));
  Shared::setString(QStringLiteral("group/inner"), QStringLiteral("x"));
  restart();
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(Shared::filePath()).constData(), &before), 0);

  // What every start does when nothing changed.
  sImagePath().set(QStringLiteral("/home/a/Documents/covers"));
  sDisplaySize().set(QStringLiteral("1300.5x800.0"));
  Shared::remove(QStringLiteral("lastVersionAlerted"));
  Shared::sync();
  EXPECT_FALSE(rewritten(Shared::filePath(), before));

  // A key whose only values sit below it is there to remove.
  Shared::remove(QStringLiteral("group"));
  Shared::sync();
  EXPECT_TRUE(rewritten(Shared::filePath(), before));
  EXPECT_FALSE(Shared::contains(QStringLiteral("group/inner")));

  // A new value is written as before.
  ASSERT_EQ(::stat(QFile::encodeName(Shared::filePath()).constData(), &before), 0);
  sImagePath().set(QStringLiteral("/home/b/Documents/covers"));
  Shared::sync();
  EXPECT_TRUE(rewritten(Shared::filePath(), before));
  restart();
  EXPECT_EQ(sImagePath().get(), QStringLiteral("/home/b/Documents/covers"));
  EXPECT_EQ(sDisplaySize().get(), QStringLiteral("1300.5x800.0"));
}

TEST_F(Settings, UnreadableStoredValuesFallBackToTheDefault) {
  Shared::setString(QStringLiteral("colorMode"), QStringLiteral("blue"));
  Shared::setString(QStringLiteral("autoCache"), QStringLiteral("maybe"));
  Shared::setString(QStringLiteral("volume"), QStringLiteral("loud"));
  Shared::setString(QStringLiteral("musicQuality"), QStringLiteral("99999999999"));
  Shared::setString(QStringLiteral("radiusWidth"), QStringLiteral("2.0"));
  restart();
  EXPECT_EQ(sColorMode().get(), 4);
  EXPECT_EQ(sAutoCache().get(), true);
  EXPECT_DOUBLE_EQ(sVolume().get(), 80.0);
  EXPECT_EQ(sMusicQuality().get(), 0);  // does not fit an int
  EXPECT_EQ(sRadiusWidth().get(), 2);
}

TEST_F(Settings, ARemovedOrUnreadableKeyReadsAsTheDefaultNotTheLastValueSet) {
  sColorMode().set(7);
  sVolume().set(55.5);
  Shared::remove(QStringLiteral("colorMode"));
  Shared::setString(QStringLiteral("volume"), QStringLiteral("loud"));
  EXPECT_EQ(sColorMode().get(), 4);
  EXPECT_DOUBLE_EQ(sVolume().get(), 80.0);
}

TEST_F(Settings, DisplaySizeParsing) {
  struct Row {
    QString stored;
    QSizeF expected;
  };
  for (const Row& r : {Row{"1124.0x760.0", {1124, 760}}, Row{"1300.5x800", {1300.5, 800}},
                       Row{"800x600x1", {1124, 760}}, Row{"", {1124, 760}}, Row{"1500", {1124, 760}},
                       Row{"widexhigh", {1124, 760}}, Row{"2000.0x1200.0", {2000, 1200}},
                       Row{"-1124.0x760.0", {1124, 760}}, Row{"0x0", {1124, 760}}, Row{"99999.0x800.0", {1124, 760}},
                       Row{"16384.0x16384.0", {16384, 16384}}, Row{"infxnan", {1124, 760}}}) {
    sDisplaySize().set(r.stored);
    EXPECT_EQ(displaySize(), r.expected) << r.stored.toStdString();
  }
}

TEST_F(Settings, PlayWidthIsAFifthOfTheWindowClampedTo260And360) {
  struct Row {
    QString stored;
    double expected;
  };
  for (const Row& r : {Row{"1124.0x760.0", 260}, Row{"1500.0x900.0", 300}, Row{"2000.0x1200.0", 360},
                       Row{"1400x800", 280}}) {
    sDisplaySize().set(r.stored);
    EXPECT_DOUBLE_EQ(playWidth(), r.expected) << r.stored.toStdString();
  }
}

TEST(SettingsText, DoubleTextHasOneDecimalForWholeNumbers) {
  EXPECT_EQ(doubleText(1124), QStringLiteral("1124.0"));
  EXPECT_EQ(doubleText(1280.5), QStringLiteral("1280.5"));
  EXPECT_EQ(doubleText(760.25), QStringLiteral("760.25"));
}

// A settings file that cannot be written is told, once for a series of
// failed writes; the write that follows a sync that went through is a new
// series. (The file's folder is a plain file: no write can go there, root or
// not.)
TEST(SettingsFile, AWriteThatCannotReachTheFileIsToldOnce) {
  QTemporaryDir dir;
  const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QStringList told;
  const auto scope = Shared::onWriteFailed().scoped([&](const QString& file, bool full) {
    told << file + (full ? QStringLiteral(" full") : QStringLiteral(" not written"));
  });
  Shared::init(blocker + QStringLiteral("/settings.ini"));
  sVolume().set(33.0);
  sColorMode().set(2);
  // The write asks for a sync at the next turn of the event loop, which the
  // writer thread does; its outcome comes back to this thread.
  ASSERT_TRUE(lumo::test::waitUntil([&] { return !told.isEmpty(); }));
  ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
  EXPECT_EQ(told[0], blocker + QStringLiteral("/settings.ini not written"));
  sVolume().set(34.0);
  Shared::sync();
  EXPECT_EQ(told.size(), 1);

  // A store that takes its writes again tells nothing.
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  sVolume().set(35.0);
  Shared::sync();
  EXPECT_EQ(told.size(), 1);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("settings.ini"))));
}

// A write waiting for the disk leaves the UI thread free. QSettings takes
// the file's lock before it writes, so a lock held here stands for a disk
// that does not answer: the event loop keeps turning meanwhile, the value
// reads back at once, and it reaches the file once the lock is let go.
TEST(SettingsFile, AWriteWaitingForTheDiskLeavesTheEventLoopTurning) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("settings.ini"));
  QStringList told;
  const auto scope = Shared::onWriteFailed().scoped([&](const QString& f, bool) { told << f; });
  Shared::init(file);
  QLockFile lock(file + QStringLiteral(".lock"));
  ASSERT_TRUE(lock.tryLock(0));
  // A write on this thread would wait here for ever: a guard lets the lock go
  // in the end, so that such a run ends and tells.
  std::promise<void> done;
  std::atomic<bool> letGoByGuard = false;
  std::thread guard([&, asked = done.get_future()] {
    if (asked.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) letGoByGuard = true;
    lock.unlock();
  });

  sVolume().set(41.0);
  int turns = 0;
  EXPECT_TRUE(lumo::test::waitUntil([&] { return ++turns >= 20; }));
  EXPECT_FALSE(letGoByGuard) << "the event loop stood still while the file was locked";
  EXPECT_EQ(sVolume().get(), 41.0);
  done.set_value();
  guard.join();

  const auto onDisk = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  EXPECT_TRUE(lumo::test::waitUntil([&] { return onDisk().contains(QStringLiteral("volume=41")); })) << onDisk().toStdString();
  EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
}

}  // namespace

namespace {

// A number setting, what it reads as, and the values it may take.
struct NumberSetting {
  QString key;
  std::function<double()> read;
  double defaultValue;
  QString inRange;  // a text it takes as it is
  QStringList outOfRange;
};

TEST_F(Settings, NumberSettingsReadNonFiniteAndOutOfRangeValuesAsTheirDefault) {
  const QStringList nonFinite{"nan", "NaN", "inf", "-inf", "not a number"};
  const QList<NumberSetting> table = {
      {"musicQuality", [] { return sMusicQuality().get(); }, 0, "2", {"-1", "3"}},
      {"colorMode", [] { return sColorMode().get(); }, 4, "8", {"-1", "9", "99"}},
      {"position", [] { return sPosition().get(); }, 0, "2147483647", {"-1", "2147483648"}},
      {"releaseMode", [] { return sReleaseMode().get(); }, 0, "2", {"-1", "3"}},
      {"themeMode", [] { return sThemeMode().get(); }, 0, "2", {"-1", "3"}},
      {"animateSpeed", [] { return sAnimateSpeed().get(); }, 2, "3", {"-1", "4", "2000"}},
      {"radiusWidth", [] { return sRadiusWidth().get(); }, 1, "3", {"-1", "4"}},
      {"cacheSize", [] { return double(sCacheSize().get()); }, 8, "1073741824", {"-1", "1e30"}},
      {"darkSideTimeout", [] { return double(sDarkSideTimeout().get()); }, 0, "1700000000000", {"-1", "1e30"}},
      {"lightSideTimeout", [] { return double(sLightSideTimeout().get()); }, 0, "1700000000000", {"-1", "1e30"}},
      {"popularTimeout", [] { return double(sPopularTimeout().get()); }, 0, "1700000000000", {"-1", "1e30"}},
      {"toplistTimeout", [] { return double(sToplistTimeout().get()); }, 0, "1700000000000", {"-1", "1e30"}},
      {"volume", [] { return sVolume().get(); }, 80, "100", {"-0.5", "100.5", "1e30"}},
  };
  for (const NumberSetting& s : table) {
    for (const QString& text : nonFinite + s.outOfRange) {
      Shared::setString(s.key, text);
      EXPECT_EQ(s.read(), s.defaultValue) << s.key.toStdString() << "=" << text.toStdString();
    }
    Shared::setString(s.key, s.inRange);
    EXPECT_EQ(s.read(), s.inRange.toDouble()) << s.key.toStdString();
  }
}

}  // namespace
