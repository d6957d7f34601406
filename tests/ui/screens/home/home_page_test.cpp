// The home page's music bar (its chip sets, the genre, folder and cloud rows)
// and the genre and cloud pages it chooses, over a real library.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "foundation/storage.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/kit/material/button.h"
#include "ui/screens/home/home_page.h"
#include "ui/screens/home/library_pages.h"
#include "ui/screens/home/local_page.h"
#include "ui/screens/home/music_bar.h"
#include "ui/screens/plugin/plugin_switch.h"
#include "ui/kit/material/switch.h"
#include "library/local_paths.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/plugin_switches.h"

namespace {

using namespace lumo::test;

// The chosen music type, genre, drive tab and drive flags are reached through free functions, not
// members, so SetUp gives each of them a known value before a test builds its widgets.
class HomePageTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    musicBarProvider().set(MusicType::recent);
    genreProvider().set(QString());
    pluginTabProvider().set(PluginType::alist);
    for (auto* s : {&sAlistUsed(), &sWebDAVUsed(), &sBaiduUsed(), &sAliyunUsed(), &sPan123Used(), &sQuarkUsed()})
      s->set(false);
    // The refresh comes after the loop, so it runs when all six flags are already off and not
    // halfway through.
    plugin_switches::refresh();
  }

  // The chips under `w`: label and whether it shows as chosen.
  static QStringList chips(QWidget* w, const QString& row) {
    // A filled button is the chosen chip and gets a trailing "*", so one list comparison checks
    // labels, order and choice together. The list is empty when no descendant of `w` has the
    // object name `row`, or when such a row has no buttons yet; tests that wait for a row rely on
    // this.
    QStringList out;
    for (QWidget* r : w->findChildren<QWidget*>(row))
      for (auto* b : r->findChildren<kit::Button*>())
        out << b->property("chipLabel").toString() + (b->kind() == ButtonType::filled ? QStringLiteral("*") : QString());
    return out;
  }
};

TEST_F(HomePageTest, TheCloudChipComesAndGoesWithTheDrivesSwitchedOn) {
  struct Case {
    bool webdav, quark;
    QStringList chips;
  };
  // The recent chip carries the star because SetUp chose MusicType::recent.
  const QStringList six{QStringLiteral("最近收听*"), QStringLiteral("全部"), QStringLiteral("歌手"),
                        QStringLiteral("专辑"), QStringLiteral("风格"), QStringLiteral("文件夹")};
  const Case cases[] = {{false, false, six},
                        {true, false, six + QStringList{QStringLiteral("云服务")}},
                        {false, true, six + QStringList{QStringLiteral("云服务")}}};
  // The flags are set before the bar is built, so these cases cover a bar's first build; a change
  // under a bar already showing is covered by TurningADriveOnOrOffChangesTheBarAtOnce. Either
  // drive alone is enough to add the one cloud chip at the end.
  for (const Case& c : cases) {
    sWebDAVUsed().set(c.webdav);
    sQuarkUsed().set(c.quark);
    auto* bar = place(new MusicBar);
    QCoreApplication::processEvents();
    EXPECT_EQ(chips(bar, QStringLiteral("musicBarRow")), c.chips);
    delete bar;
  }
}

TEST_F(HomePageTest, GenreNamesKeepFirstSeenOrderAndEndWithOtherForLocalGenres) {
  struct Case {
    QList<Genre> genres;
    QStringList names;
  };
  // In the second case Rock comes in twice and goes out once, at its first place, and the entry
  // whose last field is 0 adds the empty name at the end. The third case has only entries with 4
  // and gets no empty name. Genre::empty() alone gives one empty name, not two.
  const Case cases[] = {
      {{Genre::empty()}, {QString()}},
      {{{QStringLiteral("1"), QStringLiteral("Rock"), 0}, {QStringLiteral("2"), QStringLiteral("Pop"), 4},
        {QStringLiteral("3"), QStringLiteral("Rock"), 4}},
       {QStringLiteral("Rock"), QStringLiteral("Pop"), QString()}},
      {{{QStringLiteral("j"), QStringLiteral("Jazz"), 4}, {QStringLiteral("b"), QStringLiteral("Blues"), 4}},
       {QStringLiteral("Jazz"), QStringLiteral("Blues")}},
  };
  for (const Case& c : cases) EXPECT_EQ(music_bar::genreNames(c.genres), c.names);
}

// The drive is turned on on its account card, with the home page shown
// behind: its bar gains the chip at once, and the cloud row its drive,
// without another chip tapped first.
TEST_F(HomePageTest, TurningADriveOnOrOffChangesTheBarAtOnce) {
  auto* bar = place(new MusicBar);
  QCoreApplication::processEvents();
  ASSERT_FALSE(chips(bar, QStringLiteral("musicBarRow")).contains(QStringLiteral("云服务")));
  auto* onCard = place(new PluginSwitch(PluginType::webdav));
  // A real click on the switch's control, so the whole way from the card to the stored flag and on
  // to the bar is covered, rather than the flag being set by hand.
  QTest::mouseClick(onCard->control(), Qt::LeftButton, {}, onCard->control()->rect().center());
  ASSERT_TRUE(sWebDAVUsed().get());
  EXPECT_TRUE(wait([&] { return chips(bar, QStringLiteral("musicBarRow")).contains(QStringLiteral("云服务")); }))
      << chips(bar, QStringLiteral("musicBarRow")).join(u' ').toStdString();
  musicBarProvider().set(MusicType::online);
  // WebDAV shows as chosen although SetUp left the drive tab on alist, which is off.
  EXPECT_TRUE(wait([&] { return chips(bar, QStringLiteral("cloudRow")) == QStringList{QStringLiteral("WebDAV*")}; }));
  PluginSwitch quark(PluginType::quark);
  // The second drive is turned on through the static changeSwitch(), without a click. The row is
  // then compared whole: WebDAV keeps its star and the new drive joins after it, not chosen.
  PluginSwitch::changeSwitch(PluginType::quark, true);
  EXPECT_TRUE(wait([&] {
    return chips(bar, QStringLiteral("cloudRow")) == (QStringList{QStringLiteral("WebDAV*"), QStringLiteral("夸克网盘")});
  }));
  // The second click on the same control turns WebDAV off again. With both drives off the chip
  // must go, even though the cloud type was the one last chosen above.
  QTest::mouseClick(onCard->control(), Qt::LeftButton, {}, onCard->control()->rect().center());
  PluginSwitch::changeSwitch(PluginType::quark, false);
  EXPECT_TRUE(wait([&] { return !chips(bar, QStringLiteral("musicBarRow")).contains(QStringLiteral("云服务")); }));
}

TEST_F(HomePageTest, TheCloudRowShowsTheFirstDriveChosenWhileTheChoiceIsOff) {
  sWebDAVUsed().set(true);
  sQuarkUsed().set(true);
  musicBarProvider().set(MusicType::online);
  auto* bar = place(new MusicBar);
  // Waiting for any chip first lets the exact comparison below fail with the real row, not with
  // one still empty.
  ASSERT_TRUE(wait([&] { return !chips(bar, QStringLiteral("cloudRow")).isEmpty(); }));
  EXPECT_EQ(chips(bar, QStringLiteral("cloudRow")), (QStringList{QStringLiteral("WebDAV*"), QStringLiteral("夸克网盘")}));
  EXPECT_EQ(pluginTabProvider().read(), PluginType::alist);  // left alone
  // This agrees with the star in the row: WebDAV counts as the chosen drive while the stored
  // choice still reads alist.
  EXPECT_TRUE(music_bar::checkPluginFulled(PluginType::webdav));
  snapshot(bar, QStringLiteral("music_bar_cloud"));
}

TEST_F(HomePageTest, TheFolderRowShowsOnlyShownFoldersAndATapResetsTheBrowser) {
  QTemporaryDir a, b;
  // The last field says whether the folder is shown: First is hidden and Second is shown, so only
  // Second may appear in the row.
  const AudioPath first{a.path(), QStringLiteral("First"), false}, second{b.path(), QStringLiteral("Second"), true};
  sLocalPaths().set(first.toString() + QString::fromUtf8(kLocalPathsSeparator) + second.toString());
  // The stored text was changed directly, so the provider is invalidated to make it read the new
  // list.
  localPathsProvider().invalidate();
  // The chosen name is that of the hidden folder, which is why no chip in the row has a star.
  pathTabProvider().set(QStringLiteral("First"));
  musicBarProvider().set(MusicType::local);
  auto* bar = place(new MusicBar);
  ASSERT_TRUE(wait([&] { return !chips(bar, QStringLiteral("folderRow")).isEmpty(); }));
  EXPECT_EQ(chips(bar, QStringLiteral("folderRow")), QStringList{QStringLiteral("Second")});  // none chosen
  pluginPathProvider().notifier().init(b.path());
  // The browse path is moved below the folder first; otherwise the check that the tap brings it
  // back to b.path() would pass without any reset.
  pluginPathProvider().notifier().go(QStringLiteral("sub"));
  bar->findChildren<QWidget*>(QStringLiteral("folderRow")).first()->findChild<kit::Button*>()->click();
  EXPECT_EQ(pathTabProvider().read(), QStringLiteral("Second"));
  EXPECT_EQ(pathChooseProvider().read(), b.path());
  EXPECT_EQ(pluginPathProvider().read(), b.path());
  // The setting is emptied here because HomePageTest's own SetUp does not reset it.
  sLocalPaths().set(QString());
}

TEST_F(HomePageTest, TheHomePageShowsTheChosenLibraryPage) {
  addTracks(0, {track(QStringLiteral("Alpha"), 1), track(QStringLiteral("Beta"), 2)});
  auto* home = place(new HomePage);
  // The recent page is a MusicPage too, so the next wait has to check the type and the two tracks,
  // not just that a page exists.
  ASSERT_TRUE(wait([&] { return home->findChild<MusicPage*>() != nullptr; }));
  musicBarProvider().set(MusicType::all);
  ASSERT_TRUE(wait([&] {
    // The page is looked up again on each poll, since changing the type may replace it and a
    // pointer kept from before could dangle.
    auto* page = home->findChild<MusicPage*>();
    return page && page->type() == MusicType::all && page->grid()->tracks().size() == 2;
  }));
  snapshot(home, QStringLiteral("home_all"));
  musicBarProvider().set(MusicType::genre);
  ASSERT_TRUE(wait([&] { return home->findChild<GenrePage*>() != nullptr; }));
  ASSERT_TRUE(wait([&] { return !chips(home, QStringLiteral("genreRow")).isEmpty(); }));
  snapshot(home, QStringLiteral("home_genre"));
}

TEST_F(HomePageTest, TheCloudPageLeadsToTheLoginOrTheFolderChoice) {
  struct Case {
    PluginType type;
    bool user;
    QStringList texts;
  };
  // Without a user the page shows only the login text; with a user but no tracks it shows the
  // empty text and then the one that leads to the folder choice.
  const Case cases[] = {
      {PluginType::quark, false, {QStringLiteral("去登录账号")}},
      {PluginType::webdav, true, {QStringLiteral("No Music"), QStringLiteral("设置webdav路径")}},
      {PluginType::alist, true, {QStringLiteral("No Music"), QStringLiteral("设置alist路径")}},
      {PluginType::baidu, false, {QStringLiteral("去登录账号")}},
  };
  for (const Case& c : cases) {
    User u;
    u.type = int(c.type);
    u.username = QStringLiteral("me");
    // The explicit optional gives both branches a common type; a plain User and std::nullopt have
    // none.
    userProvider(c.type).set(c.user ? std::optional<User>(u) : std::nullopt);
    auto* page = place(new PluginMusicPage(c.type));
    // The isEmpty() check must come before last(), which needs a non-empty list. Only the last
    // text is awaited; the full list is compared afterwards, so an extra or missing text still
    // fails.
    ASSERT_TRUE(wait([&] { return page->tracks()->stateView() && !textsUnder(page).isEmpty() &&
                                  textsUnder(page).last() == c.texts.last(); }));
    EXPECT_EQ(textsUnder(page), c.texts);
    snapshot(page, QStringLiteral("cloud_page_") + pluginTypeName(c.type));
    delete page;
    // The user is cleared after each case, as neither the loop nor HomePageTest's SetUp would
    // otherwise remove it.
    userProvider(c.type).set(std::nullopt);
  }
}

}  // namespace

