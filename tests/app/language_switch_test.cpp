// Switching the interface language at run time through the real wiring:
// each screen reads in English after the switch and in Chinese after
// switching back, in the same window, without a restart.

#include "app/root.h"
#include "app/wiring.h"

#include "foundation/language.h"
#include "foundation/storage.h"
#include "playback/play_service.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/material/text.h"
#include "ui/screens/now_playing/playlist_button.h"
#include "ui/screens/search/search_widget.h"
#include "ui/shared/state/search_state.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/widgets/consumer.h"

#include "support/platform_fakes.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lumo::test::waitUntil;

class LanguageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sBilibiliApiHost().set(QString());
    play_service::configurePlayer({QStringLiteral("null")});
    sAnimateSpeed().set(0);
    language::startUp(QLocale(QLocale::Chinese, QLocale::China));
    router().reset();
    rootRouter().reset();
    wiring.emplace(App::Ports{&host, &screens});
    window.resize(1124, 760);
    root = Root::startInterface(&window);
    window.show();
  }
  void TearDown() override {
    playlist_button::removeOverlay();
    search_widget::removeOverlayEntry();
    wiring.reset();
    play_service::disposePlayer();
    language::install(language::kChinese);
  }

  // Every text a widget of the window shows.
  QStringList shownTexts() const {
    QStringList out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&window)) continue;
      if (auto* l = qobject_cast<QLabel*>(w))
        out << l->text();
      else if (auto* t = qobject_cast<kit::Text*>(w))
        out << t->text();
      else if (auto* e = qobject_cast<QLineEdit*>(w))
        out << e->placeholderText();
      else if (auto* b = qobject_cast<QAbstractButton*>(w))
        out << b->text();
    }
    return out;
  }

  bool shows(const QString& text) const { return shownTexts().contains(text); }

  void switchTo(const QString& choice) {
    const int builds = root->buildCount();
    language::choose(choice);
    ASSERT_TRUE(waitUntil([&] { return root->buildCount() > builds; }));
  }

  QTemporaryDir dir;
  QStringList journal;
  lumo::test::FakeWindowHost host{&journal};
  lumo::test::FakeScreens screens;
  std::optional<App::Wiring> wiring;
  QWidget window;
  Consumer* root = nullptr;
};

struct Screen {
  const char* name;
  std::function<void()> open;
  const char* chinese;
  const char* english;
};

TEST_F(LanguageSwitch, EachScreenReadsInEnglishAfterTheSwitchAndInChineseAfterSwitchingBack) {
  const Screen screens[] = {
      {"home", [] { router().go(QStringLiteral("home")); }, "最近收听", "Recent"},
      {"settings", [] { router().go(QStringLiteral("setting")); }, "本地语言", "Language"},
      // The search box opened on the search page: its history panel.
      {"search",
       [this] {
         router().go(QStringLiteral("search"));
         ASSERT_TRUE(waitUntil([&] { return window.findChild<SearchWidget*>() != nullptr; }));
         window.findChild<SearchWidget*>()->showAction();
       },
       "搜索记录", "Recent searches"},
      {"lyric page", [] { rootRouter().go(QStringLiteral("lyric")); }, "无歌词", "No lyrics"},
      // The queue panel of the lyric page, over a queue of one track (an
      // empty queue shows no header).
      {"queue",
       [this] {
         if (lumo::playListProvider().read().isEmpty()) {
           Audio a = Audio::empty();
           a.id = 1;
           a.hash = 1001;
           a.title = QStringLiteral("晴天");
           a.file = dir.filePath(QStringLiteral("a.wav"));
           lumo::playListProvider().notifier().set({a}, false);
         }
         rootRouter().go(QStringLiteral("lyric"));
         ASSERT_TRUE(waitUntil([&] { return window.findChild<PlaylistButton*>() != nullptr; }));
         auto* button = window.findChild<PlaylistButton*>();
         if (!button->isOpen()) button->click();
         auto* panel =
             qobject_cast<PlaylistOverlayEntry*>(playlist_button::playlistOverlayEntryProvider().read().data());
         ASSERT_TRUE(panel);
         ASSERT_TRUE(waitUntil([&] { return panel->queue() != nullptr; }));
       },
       "播放列表", "Queue"},
  };
  // The location stays through a rebuild; a panel open over the window goes
  // with the old tree, so each check opens the screen as a user would.
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    const QString chinese = QString::fromUtf8(s.chinese), english = QString::fromUtf8(s.english);
    s.open();
    ASSERT_TRUE(waitUntil([&] { return shows(chinese); })) << shownTexts().join(u'|').toStdString();
    switchTo(language::kEnglish);
    s.open();
    EXPECT_TRUE(waitUntil([&] { return shows(english); })) << shownTexts().join(u'|').toStdString();
    EXPECT_FALSE(shows(chinese));
    switchTo(language::kChinese);
    s.open();
    EXPECT_TRUE(waitUntil([&] { return shows(chinese); })) << shownTexts().join(u'|').toStdString();
    EXPECT_FALSE(shows(english));
    playlist_button::removeOverlay();
    search_widget::removeOverlayEntry();
    while (rootRouter().canBack()) rootRouter().back();
  }
}

// The switch rebuilds the search box but not the query it was searching
// for: the new box shows that query, so it and the results agree, and a
// query typed again after clearing opens the results as before.
TEST_F(LanguageSwitch, TheSearchBoxKeepsShowingItsQueryAcrossTheSwitch) {
  router().go(QStringLiteral("home"));
  auto field = [this] { return window.findChild<QLineEdit*>(QStringLiteral("searchField")); };
  ASSERT_TRUE(waitUntil([&] { return field() != nullptr; }));
  QTest::keyClicks(field(), QStringLiteral("abc"));
  ASSERT_TRUE(waitUntil([&] { return search_widget::searchQueryProvider().read() == QStringLiteral("abc"); }));
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/search"));
  router().go(QStringLiteral("setting"));
  switchTo(language::kEnglish);
  ASSERT_TRUE(waitUntil([&] { return field() != nullptr; }));
  EXPECT_EQ(field()->text(), QStringLiteral("abc"));
  // Cleared and typed again, from another page: the results open again.
  window.findChild<kit::Button*>(QStringLiteral("searchClear"))->click();
  EXPECT_EQ(search_widget::searchQueryProvider().read(), QString());
  QTest::keyClicks(field(), QStringLiteral("abc"));
  EXPECT_TRUE(waitUntil([&] {
    return search_widget::searchQueryProvider().read() == QStringLiteral("abc") &&
           router().currentLocation() == QStringLiteral("/search");
  }));
  search_widget::searchQueryProvider().set(QString());
  search_widget::searchProvider().set(false);
}

TEST_F(LanguageSwitch, TheSettingsRowSwitchesTheWholeInterfaceAndTheChoiceIsStored) {
  router().go(QStringLiteral("setting"));
  ASSERT_TRUE(waitUntil([&] { return window.findChild<kit::PopupMenuButton*>(QStringLiteral("languageButton")); }));
  const int builds = root->buildCount();
  auto* button = window.findChild<kit::PopupMenuButton*>(QStringLiteral("languageButton"));
  button->showButtonMenu();
  kit::MenuRoute* menu = kit::topMenu(button);
  ASSERT_TRUE(menu);
  menu->finishAnimation();
  menu->tapEntry(1);
  ASSERT_TRUE(waitUntil([&] { return root->buildCount() > builds; }));
  EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Language")) && shows(QStringLiteral("General")); }))
      << shownTexts().join(u'|').toStdString();
  EXPECT_EQ(Shared::getString(QStringLiteral("language"), {}), language::kEnglish);
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("SettingDetails"))->locale().language(), QLocale::English);
}

}  // namespace
