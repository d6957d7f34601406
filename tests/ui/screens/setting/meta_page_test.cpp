// The music-source settings: the folder rows and what each control does.

#include "ui/screens/setting/setting_fixture.h"

#include "ui/kit/material/button.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/meta_page.h"
#include "library/local_paths.h"

#include <QLineEdit>
#include <QSettings>

namespace {

using lumo::test::RecordingOpener;
using lumo::test::ScriptedChooser;
using lumo::test::SettingFixture;
using lumo::test::waitUntil;

// Tests start from a folder list written straight to the settings or built through the add button.
// They then compare three views of it: the provider's list, the rows on the page and the settings
// file. The provider changes first and the rows follow later, so row checks usually wait.
class MusicSources : public SettingFixture {
 protected:
  // Makes the folder on disk under the test's temporary directory. mkpath also makes missing
  // parents and accepts a folder that already exists, so nested names work in either order.
  QString folder(const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
  }
  QList<AudioPath> paths() { return localPathsProvider().read(); }
  // Null when there is no such row, which tests use both to wait for a row and to see that one has
  // gone.
  QWidget* row(int i) { return find(QStringLiteral("pathRow_%1").arg(i)); }
  // The folder list as the next run reads it: from a copy of the file.
  QString storedAfterRestart() {
    // Settings can still be in memory only, so they are written out before the file is copied;
    // otherwise the copy could show the older list.
    Shared::sync();
    // Each copy gets a new name: QFile::copy refuses to overwrite, and QSettings shares cached
    // values between objects on the same file, so reusing a name could return an earlier answer.
    const QString copy = dir.filePath(QStringLiteral("copy-%1.ini").arg(++copies_));
    QFile::copy(Shared::filePath(), copy);
    return QSettings(copy, QSettings::IniFormat).value(QStringLiteral("localPaths")).toString();
  }
  void addFolder(const QString& path) {
    // The chooser answers only while this object lives, so it is made before the click and stays
    // until the page has settled.
    ScriptedChooser chooser(path);
    QTest::mouseClick(find(QStringLiteral("addButton")), Qt::LeftButton);
    settle();
  }

 private:
  int copies_ = 0;
};

TEST_F(MusicSources, EmptyListStillShowsHeadingsButtonsAndTheFourteenChips) {
  open(SettingType::meta);
  EXPECT_FALSE(row(0));
  EXPECT_EQ(find(QStringLiteral("folderBox"))->height(), qRound(playWidth() / 2));
  for (const char* name : {"scanButton", "addButton", "manageButton"}) EXPECT_TRUE(find(QString::fromLatin1(name)));
  auto* chips = find(QStringLiteral("sourceChips"));
  // Direct children only, so a button nested inside a chip would not be counted. The order
  // compared is the order in which the chips were added to their parent.
  QStringList shown;
  for (auto* b : chips->findChildren<kit::Button*>(Qt::FindDirectChildrenOnly))
    shown << static_cast<kit::Text*>(b->labelWidget())->text();
  EXPECT_EQ(shown, (QStringList{"QQ音乐", "网易云音乐", "酷狗音乐", "哔哩哔哩", "Alist", "WebDAV", "百度网盘", "阿里云盘",
                                "123网盘", "夸克网盘", "Jellyfin", "Navidrome", "Emby", "Subsonic"}));
  // Runs wrap inside the page, 12 apart.
  for (auto* b : chips->findChildren<kit::Button*>(Qt::FindDirectChildrenOnly))
    EXPECT_LE(b->geometry().right(), chips->width());
  shoot(QStringLiteral("meta_empty"));
}

TEST_F(MusicSources, ChooserAnswersDecideWhatIsAdded) {
  const QString music = folder(QStringLiteral("Music"));
  const QString inner = folder(QStringLiteral("Music/Pop"));
  const QString other = folder(QStringLiteral("其他 音乐"));
  open(SettingType::meta);
  {
    // No answer stands for a cancelled dialog. The block ends this chooser before addFolder
    // installs its own, since they share one slot that each destructor clears.
    ScriptedChooser cancelled(std::nullopt);
    QTest::mouseClick(find(QStringLiteral("addButton")), Qt::LeftButton);
    EXPECT_EQ(cancelled.asked, 1);
  }
  EXPECT_TRUE(paths().isEmpty()) << "a cancelled chooser changes nothing";
  // The list is now inner, other. Adding inner again leaves it alone. Adding music drops inner,
  // which lies inside it, and appends music, giving other, music.
  addFolder(inner);
  addFolder(other);
  ASSERT_EQ(paths().size(), 2);
  addFolder(inner);
  EXPECT_EQ(paths().size(), 2) << "a covered folder changes nothing";
  addFolder(music);
  ASSERT_EQ(paths().size(), 2);
  EXPECT_EQ(paths()[0].path, other);
  EXPECT_EQ(paths()[1].path, music) << "the parent replaces its child";
  ASSERT_TRUE(waitUntil([&] { return row(1) != nullptr; }));
  // A folder added through the chooser is named after the last part of its path.
  EXPECT_EQ(row(1)->findChild<QLineEdit*>()->text(), "Music");
  shoot(QStringLiteral("meta_filled"));
}

TEST_F(MusicSources, EnterRenamesAsTypedEvenToNothing) {
  // Written before the page opens, so the first build already has the row. The three values are
  // the folder's path, its name and whether it is shown.
  sLocalPaths().set(AudioPath{folder(QStringLiteral("a")), QStringLiteral("A"), true}.toString());
  open(SettingType::meta);
  // The empty name and the two blanks must be stored exactly as typed, neither trimmed nor
  // replaced by the old name.
  for (const QString& name : {QStringLiteral("新 名字"), QString(), QStringLiteral("  ")}) {
    // The row is looked up again on each pass, because a change to the list may rebuild the rows
    // and leave an older pointer dangling.
    ASSERT_TRUE(waitUntil([&] { return row(0) != nullptr; }));
    auto* field = row(0)->findChild<QLineEdit*>();
    field->setText(name);
    // setText only fills the field; pressing Return is the step that commits the name.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(paths()[0].name, name);
    // The closing quote is part of the match, so a trimmed or lengthened name would not pass.
    EXPECT_TRUE(storedAfterRestart().contains(QStringLiteral("\"name\":\"") + name + QStringLiteral("\"")));
  }
}

TEST_F(MusicSources, FirstNameFieldHasTheKeyboard) {
  // The stored list is one string, its entries joined by the separator. Two rows are needed to
  // show that the first one gets the focus.
  sLocalPaths().set(AudioPath{folder(QStringLiteral("a")), QStringLiteral("A"), true}.toString() +
                    QLatin1String(kLocalPathsSeparator) +
                    AudioPath{folder(QStringLiteral("b")), QStringLiteral("B"), true}.toString());
  open(SettingType::meta);
  // A widget has application focus only in an active window, and activation arrives through
  // events, hence the wait below.
  top->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return row(1) != nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row(0)->findChild<QLineEdit*>(); }));
}

TEST_F(MusicSources, HiddenAndShownFoldersSurviveARestart) {
  sLocalPaths().set(AudioPath{folder(QStringLiteral("a")), QStringLiteral("A"), true}.toString());
  open(SettingType::meta);
  // The folder starts shown, so the first click hides it, the second shows it and the third hides
  // it again.
  for (bool expected : {false, true, false}) {
    ASSERT_TRUE(waitUntil([&] { return row(0) != nullptr; }));
    auto* show = row(0)->findChild<kit::Switch*>(QStringLiteral("showSwitch"));
    // Before the click the switch must show the opposite value, which proves that the rebuilt row
    // took up the previous change.
    EXPECT_NE(show->value(), expected);
    QTest::mouseClick(show, Qt::LeftButton);
    settle();
    EXPECT_EQ(paths()[0].show, expected);
    EXPECT_TRUE(storedAfterRestart().contains(QStringLiteral("\"show\":") + (expected ? "true" : "false")));
    ASSERT_TRUE(waitUntil([&] { return row(0) != nullptr; }));
    EXPECT_EQ(row(0)->findChild<kit::Switch*>(QStringLiteral("showSwitch"))->value(), expected)
        << "a hidden folder stays on this page";
  }
}

TEST_F(MusicSources, DeleteRemovesTheRowAtOnce) {
  sLocalPaths().set(AudioPath{folder(QStringLiteral("a")), QStringLiteral("A"), true}.toString());
  open(SettingType::meta);
  ASSERT_TRUE(waitUntil([&] { return row(0) != nullptr; }));
  // A single click is enough: no confirmation stands between the button and the removal.
  QTest::mouseClick(row(0)->findChild<QWidget*>(QStringLiteral("deleteButton")), Qt::LeftButton);
  settle();
  EXPECT_TRUE(paths().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return row(0) == nullptr; }));
}

TEST_F(MusicSources, PathLinkOpensOnlyAFolderThatIsThere) {
  RecordingOpener opener;
  // Spaces, non-Latin letters and 120 repeated characters check that the whole path reaches the
  // opener, whatever the link has room to show.
  const QString odd = folder(QStringLiteral("空 格/音乐 ") + QString(120, QLatin1Char('x')));
  // This path is listed but never created on disk.
  const QString gone = dir.filePath(QStringLiteral("gone"));
  sLocalPaths().set(AudioPath{odd, QStringLiteral("odd"), true}.toString() + QLatin1String(kLocalPathsSeparator) +
                    AudioPath{gone, QStringLiteral("gone"), true}.toString());
  open(SettingType::meta);
  ASSERT_TRUE(waitUntil([&] { return row(1) != nullptr; }));
  QTest::mouseClick(row(0)->findChild<QWidget*>(QStringLiteral("pathLink")), Qt::LeftButton);
  QTest::mouseClick(row(1)->findChild<QWidget*>(QStringLiteral("pathLink")), Qt::LeftButton);
  // The recorder's canOpen accepts a local path only if it is an existing directory, so the second
  // click must leave no entry.
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(odd));
}

TEST_F(MusicSources, ManageSwitchesToThePluginCategory) {
  open(SettingType::meta);
  QTest::mouseClick(find(QStringLiteral("manageButton")), Qt::LeftButton);
  // The category changes within the click, while the old page is taken down later and has to be
  // waited for.
  EXPECT_EQ(settingProvider().read(), SettingType::plugin);
  EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("MetaPage")) == nullptr; }));
}

}  // namespace
