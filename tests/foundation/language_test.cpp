// The interface language: what the setting reads as, the first start's
// choice, and the translators each choice installs.

#include "foundation/language.h"

#include "foundation/app_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Language : public ::testing::Test {
 protected:
  void SetUp() override { Shared::init(dir.filePath(QStringLiteral("settings.ini"))); }
  void TearDown() override { language::install(language::kChinese); }

  // What a restart sees: a copy of the file opened afresh.
  void restart() {
    Shared::sync();
    const QString copy = dir.filePath(QStringLiteral("restart-%1.ini").arg(++restarts));
    if (QFile::exists(Shared::filePath())) ASSERT_TRUE(QFile::copy(Shared::filePath(), copy));
    Shared::init(copy);
  }

  static QString settingsTitle() { return QCoreApplication::translate("Settings", "本地语言"); }

  QTemporaryDir dir;
  int restarts = 0;
};

TEST_F(Language, FirstStartFollowsTheSystemLocale) {
  const struct {
    const char* locale;
    QString expected;
  } cases[] = {{"zh_CN", language::kChinese}, {"zh_TW", language::kChinese}, {"zh_HK", language::kChinese},
               {"en_US", language::kEnglish}, {"en_GB", language::kEnglish}, {"de_DE", language::kEnglish},
               {"ja_JP", language::kEnglish}, {"C", language::kEnglish}};
  for (const auto& c : cases) {
    EXPECT_EQ(language::forLocale(QLocale(QString::fromLatin1(c.locale))), c.expected) << c.locale;
    Shared::init(dir.filePath(QStringLiteral("first-%1.ini").arg(QString::fromLatin1(c.locale))));
    language::startUp(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(language::current(), c.expected) << c.locale;
    EXPECT_EQ(Shared::getString(QStringLiteral("language"), {}), c.expected) << "the first choice is stored";
  }
}

TEST_F(Language, StoredChoiceWinsOverTheSystemLocaleAndSurvivesARestart) {
  language::choose(language::kEnglish);
  restart();
  language::startUp(QLocale(QLocale::Chinese, QLocale::China));
  EXPECT_EQ(language::current(), language::kEnglish);
  EXPECT_EQ(settingsTitle(), "Language");
  language::choose(language::kChinese);
  restart();
  language::startUp(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(language::current(), language::kChinese);
  EXPECT_EQ(settingsTitle(), "本地语言");
}

TEST_F(Language, UnknownStoredValueGivesChinese) {
  for (const char* stored : {"Deutsch", "", "english", "zh"}) {
    Shared::setString(QStringLiteral("language"), QString::fromUtf8(stored));
    EXPECT_EQ(language::current(), language::kChinese) << stored;
    language::startUp(QLocale(QLocale::English));
    EXPECT_EQ(settingsTitle(), "本地语言") << stored;
  }
  language::choose(QStringLiteral("Klingon"));
  EXPECT_EQ(Shared::getString(QStringLiteral("language"), {}), language::kChinese);
}

TEST_F(Language, ChoosingRebuildsTheRootAndSwitchesTextsAtOnce) {
  const bool before = appStateProvider().read();
  language::choose(language::kEnglish);
  EXPECT_NE(appStateProvider().read(), before);
  EXPECT_EQ(settingsTitle(), "Language");
  language::choose(language::kChinese);
  EXPECT_EQ(settingsTitle(), "本地语言");
}

TEST_F(Language, ChineseBringsQtsOwnDialogTexts) {
  ASSERT_TRUE(language::install(language::kChinese));
  // The folder chooser's "Look in:" from qtbase_zh_CN.qm.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
  language::install(language::kEnglish);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}

}  // namespace
