// The account card of the plugin setting page in a real window on a private
// X server, driven by the pointer: Enter and Leave come from Qt's own
// pointer tracking, as in the program. The card opens from the icon button,
// closes 100 ms after the pointer has left the button and the card, turns
// back when the pointer leaves it half open, and survives being rebuilt
// under the pointer, from inside a click on one of its own buttons too.

#include "ui/screens/plugin/plugin_setting.h"

#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"

#include "support/manual_clock.h"
#include "support/private_display.h"
#include "ui/screens/plugin/plugin_fixture.h"

#include <QCursor>
#include <QVariantAnimation>
#include <QLineEdit>

#include <algorithm>

namespace {

using namespace lumo::test;

User account(PluginType type, const QString& name = QStringLiteral("alice")) {
  User u;
  u.id = 7;
  u.type = int(type);
  u.serverUrl = QStringLiteral("http://music.example");
  u.username = name;
  u.musicPath = QStringLiteral("//music");
  u.lastLogin = QDateTime(QDate(2024, 3, 9), QTime(21, 30), Qt::UTC);
  return u;
}

class PluginCardPointerTest : public PluginFixture {
 protected:
  void SetUp() override {
    if (!onPrivateDisplay()) return;
    PluginFixture::SetUp();
    drive.folders.insert(QString(), {});
    drive.folders.insert(QStringLiteral("/"), {});
  }
  void TearDown() override {
    if (!onPrivateDisplay()) return;
    PluginFixture::TearDown();
  }

  // The page of `type` over `user` in a shown top-level window.
  PluginSetting* open(PluginType type) {
    userProvider(type).set(account(type));
    pluginProvider().set(official(type));
    auto* page = show(new PluginSetting);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    return page;
  }

  // The pointer to `at` in the window, Enter and Leave coming from the X server.
  void pointTo(QPoint at) {
    QTest::mouseMove(top.get(), at);
    ASSERT_TRUE(waitUntil([&] { return top->mapFromGlobal(QCursor::pos()) == at; }));
    QWidget* under = top->childAt(at);
    ASSERT_TRUE(waitUntil([&] { return !under || under->underMouse(); }));
  }
  QPoint centreOf(QWidget* w) const { return w->mapTo(top.get(), w->rect().center()); }
  // A point on the open card away from the icon button: its top left part.
  QPoint onCard(PluginSetting* page) const { return page->card()->mapTo(top.get(), QPoint(40, 60)); }
  static QPoint away() { return {20, 20}; }
  // A press and release of the left button at `at`, through the window.
  void clickAt(QPoint at) {
    pointTo(at);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
  }
};

TEST_F(PluginCardPointerTest, ACloudCardClosesOneHundredMillisecondsAfterThePointerLeavesItOrTheIcon) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  ManualClock clock(ManualClock::withDebouncer);
  PluginSetting* page = open(PluginType::webdav);
  ASSERT_EQ(page->cardValue(), 0.0);
  struct Case {
    const char* name;
    bool viaCard;     // the pointer crosses the card on its way out
    bool comesBack;   // and is back on the card 60 ms after leaving
  };
  const Case cases[] = {{"from the icon straight out", false, false},
                        {"across the card and out", true, false},
                        {"out and back within 100 ms", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pointTo(centreOf(page->cardButton()));
    ASSERT_EQ(page->cardValue(), 1.0) << "hovering the icon opens the card";
    if (c.viaCard) pointTo(onCard(page));
    pointTo(away());
    clock.advance(60);
    if (c.comesBack) {
      pointTo(onCard(page));
      clock.advance(200);
      EXPECT_EQ(page->cardValue(), 1.0) << "re-entry keeps the card open";
      pointTo(away());
      clock.advance(60);
    }
    clock.advance(39);
    EXPECT_EQ(page->cardValue(), 1.0) << "closed before 100 ms";
    clock.advance(1);
    EXPECT_EQ(page->cardValue(), 0.0) << "still open 100 ms after the pointer left";
    EXPECT_FALSE(page->card()->isVisible());
  }
}

TEST_F(PluginCardPointerTest, AMediaServerCardStaysOpenWhereverThePointerGoes) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  ManualClock clock(ManualClock::withDebouncer);
  PluginSetting* page = open(PluginType::subsonic);
  ASSERT_EQ(page->cardValue(), 1.0);
  for (const QPoint at : {centreOf(page->cardButton()), onCard(page), away()}) {
    pointTo(at);
    clock.advance(1000);
    EXPECT_EQ(page->cardValue(), 1.0);
  }
}

TEST_F(PluginCardPointerTest, ACardLeftHalfOpenTurnsBackAndOpensAgainFromTheIcon) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  ManualClock clock(ManualClock::withDebouncer);
  sAnimateSpeed().set(3);  // 500 ms of motion
  PluginSetting* page = open(PluginType::alist);
  pointTo(centreOf(page->cardButton()));
  // Held half way, so the leave surely comes while the card is part open.
  QVariantAnimation& motion = page->cardAnimation();
  motion.pause();
  motion.setCurrentTime(250);
  const double half = page->cardValue();
  ASSERT_GT(half, 0.0);
  ASSERT_LT(half, 1.0);
  EXPECT_FALSE(page->card()->findChild<QWidget*>(QStringLiteral("cardList"))->isVisible())
      << "empty until it has opened all the way";

  // Every value the card takes from here on.
  QList<double> values;
  QObject::connect(&motion, &QVariantAnimation::valueChanged, page,
                   [&](const QVariant&) { values << page->cardValue(); });
  pointTo(away());
  clock.advance(100);
  ASSERT_TRUE(waitUntil([&] { return page->cardValue() == 0.0; }));
  EXPECT_FALSE(page->card()->isVisible());
  ASSERT_FALSE(values.isEmpty());
  EXPECT_LE(*std::max_element(values.cbegin(), values.cend()), half) << "the card jumped open before closing";
  EXPECT_TRUE(std::is_sorted(values.crbegin(), values.crend())) << "the close went back and forth";

  // Back on the icon while it closes: it turns and opens all the way from
  // where it stood.
  pointTo(centreOf(page->cardButton()));
  ASSERT_TRUE(waitUntil([&] { return page->cardValue() == 1.0; }));
  pointTo(away());
  clock.advance(100);
  // Held again, two fifths of the way closed.
  ASSERT_EQ(motion.state(), QAbstractAnimation::Running);
  motion.pause();
  motion.setCurrentTime(motion.duration() * 2 / 5);
  values.clear();
  const double turned = page->cardValue();
  ASSERT_GT(turned, 0.0);
  ASSERT_LT(turned, 1.0);
  pointTo(centreOf(page->cardButton()));
  ASSERT_TRUE(waitUntil([&] { return page->cardValue() == 1.0 && motion.state() == QAbstractAnimation::Stopped; }));
  const double lowest = *std::min_element(values.cbegin(), values.cend());
  EXPECT_GE(lowest, turned) << "the card closed further before opening again";
  EXPECT_TRUE(page->card()->findChild<QWidget*>(QStringLiteral("cardList"))->isVisible());
}

TEST_F(PluginCardPointerTest, TheCardRebuiltUnderThePointerFromItsOwnButtonsCrashesNothing) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  ManualClock clock(ManualClock::withDebouncer);
  PluginSetting* page = open(PluginType::webdav);
  pointTo(centreOf(page->cardButton()));
  ASSERT_EQ(page->cardValue(), 1.0);

  // "选定文件夹" replaces its own row with the progress box from its click.
  auto* scan = page->findChild<kit::Button*>(QStringLiteral("scanFolder"));
  ASSERT_TRUE(scan);
  QPointer<QWidget> oldRows = page->card()->findChild<QWidget*>(QStringLiteral("cardList"));
  clickAt(centreOf(scan));
  ASSERT_TRUE(waitUntil([&] { return !drive.scans.isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] { return oldRows.isNull(); })) << "the old rows were never deleted";
  auto* box = page->findChild<QWidget*>(QStringLiteral("scanProgress"));
  ASSERT_TRUE(box);
  pointTo(centreOf(box));
  EXPECT_EQ(page->cardValue(), 1.0);

  // The account changes while the pointer rests on its rows.
  pointTo(onCard(page));
  webdavUserProvider().set(account(PluginType::webdav, QStringLiteral("bob")));
  ASSERT_TRUE(waitUntil([&] {
    auto* row = page->findChild<QWidget*>(QStringLiteral("usernameRow"));
    auto* value = row ? row->findChild<kit::Text*>(QStringLiteral("value")) : nullptr;
    return value && value->text() == QStringLiteral("bob");
  }));
  pointTo(onCard(page) + QPoint(20, 40));
  pointTo(away());
  clock.advance(100);
  EXPECT_EQ(page->cardValue(), 0.0) << "the rebuilt card no longer closes";

  // Logout from the card's own button takes the whole account view away
  // inside the click, as a drive that clears its account at once does.
  drive.onLogout = [] { webdavUserProvider().set(std::nullopt); };
  pointTo(centreOf(page->cardButton()));
  ASSERT_EQ(page->cardValue(), 1.0);
  clickAt(centreOf(page->findChild<kit::Button*>(QStringLiteral("logoutButton"))));
  ASSERT_TRUE(waitUntil([&] { return page->field(QStringLiteral("url")) != nullptr; }));
  EXPECT_FALSE(page->card());
  EXPECT_EQ(drive.logouts, 1);
  for (const QPoint at : {QPoint(top->width() - 20, top->height() - 20), away(), centreOf(page->field("url"))})
    pointTo(at);
  clock.advance(1000);
  EXPECT_TRUE(page->field(QStringLiteral("url"))->isVisible());
}

}  // namespace
