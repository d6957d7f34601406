// The hotkey page: the two tables where the layout puts them, and the
// global switch.

#include "ui/screens/setting/setting_fixture.h"

#include "ui/shared/hotkey.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/hotkey_page.h"
#include "platform/global_hotkeys.h"

#include <set>

namespace {

using lumo::test::SettingFixture;
using lumo::test::waitUntil;

// The desktop's side of the system-wide keys: which combinations are held.
class HeldKeys final : public platform::GlobalHotkeys {
 public:
  // Available here, so the registry has a desktop side to register with.
  bool isAvailable() const override { return true; }
  bool registerHotkey(int key, int modifiers, std::function<void()>) override {
    // Counts refused attempts too, so a repeated registration shows in the total even though the
    // set below hides it.
    ++registrations;
    // Inserting a pair already in the set returns false, so a combination held twice is reported
    // as refused. The callback is dropped: these keys can be counted here but not fired.
    return held.insert({key, modifiers}).second;
  }
  void unregisterHotkey(int key, int modifiers) override { held.erase({key, modifiers}); }
  void unregisterAll() override { held.clear(); }
  int count() const override { return static_cast<int>(held.size()); }
  std::set<std::pair<int, int>> held;
  int registrations = 0;
};

// Each test opens the hotkey page through the fixture, then checks widgets found by object name,
// either by their place in the page or by their text.
class HotkeySettings : public SettingFixture {
 protected:
  // Maps the widget's top-left corner into HotkeyPage coordinates, so expected values don't depend
  // on where the settings shell puts the page. Both widgets must exist, as neither pointer is
  // checked.
  QRect inPage(const char* name) {
    QWidget* w = find(QString::fromLatin1(name));
    auto* hotkeys = find(QStringLiteral("HotkeyPage"));
    return QRect(w->mapTo(hotkeys, QPoint()), w->size());
  }
  // The texts a cell shows, joined.
  static QString cellText(QWidget* cell) {
    QString text;
    for (auto* t : cell->findChildren<kit::Text*>()) text += t->text();
    return text;
  }
};

TEST_F(HotkeySettings, CellsAreJustUnderFortyHighAtAnyWidth) {
  for (const double w : {2.0, 120.0, 480.0, 731.0, 2000.0}) {
    // The height is 40 less 40/w: 20 at width 2, about 39.67 at 120 and 39.98 at 2000. It nears 40
    // but stays below it.
    EXPECT_DOUBLE_EQ(hotkey_page::cellHeight(w), 40 * (w - 1) / w) << w;
    EXPECT_LT(hotkey_page::cellHeight(w), 40);
  }
  // 4 * 39.98 + 5 is 164.92, just inside the 165 the mouse table gets.
  EXPECT_LE(4 * hotkey_page::cellHeight(2000) + 3 + 2, 165) << "four mouse rows fit";
  // 7 * 39.98 + 6.6 is 286.46, inside 288.3.
  EXPECT_LE(7 * hotkey_page::cellHeight(2000) + 6 * 1.1, 288.3) << "seven keyboard rows fit";
}

TEST_F(HotkeySettings, TablesStandWhereTheLayoutPutsThem) {
  open(SettingType::hotkey);
  const int w = find(QStringLiteral("HotkeyPage"))->width();
  EXPECT_EQ(inPage("mouseGrid"), QRect(48, 24 + 36, w - 48, 165));
  EXPECT_EQ(inPage("keyboardGrid").topLeft(), QPoint(48, 24 + 254));
  EXPECT_EQ(inPage("keyboardGrid").height(), 288);
  // QRect::right() is left + width - 1, so w - 1 means flush with the page's right edge.
  EXPECT_EQ(inPage("globalHotkeySwitch").right(), w - 1);
  shoot(QStringLiteral("hotkey"));
}

TEST_F(HotkeySettings, TablesHoldTheirTextsInOrderLeftColumnFirst) {
  open(SettingType::hotkey);
  for (const auto& [name, texts] :
       {std::pair{"mouseGrid", hotkey_page::mouseTexts()}, std::pair{"keyboardGrid", hotkey_page::keyboardTexts()}}) {
    auto* grid = find<HotkeyGrid>(QString::fromLatin1(name));
    ASSERT_EQ(grid->cells().size(), texts.size()) << name;
    // The cell height follows from the width inside the grid, two pixels less than the grid's own.
    // Widget heights are whole pixels, hence the tolerance of 1 below.
    const double inside = grid->width() - 2;
    for (int i = 0; i < texts.size(); ++i) {
      QWidget* cell = grid->cells()[i];
      EXPECT_EQ(cellText(cell), texts[i]) << name << i;
      EXPECT_NEAR(cell->height(), hotkey_page::cellHeight(inside), 1) << name << i;
      // Cells run row by row: even indexes stand on the left, odd ones on the right. Cell 3 is
      // thus the right cell of the second row.
      EXPECT_EQ(cell->x() > grid->width() / 2, i % 2 == 1) << name << i;
      // The cell two places back is the one directly above in the same column; the first row has
      // none.
      if (i >= 2) {
        EXPECT_GT(cell->y(), grid->cells()[i - 2]->y());
      }
      EXPECT_LE(cell->geometry().bottom(), grid->height());
    }
  }
  // A key cell is the action and ":" in one style, then the keys.
  auto* cell = find<HotkeyGrid>("keyboardGrid")->cells()[3];
  EXPECT_EQ(cell->findChild<kit::Text*>("action")->text(), "播放/暂停:");
  EXPECT_EQ(cell->findChild<kit::Text*>("keys")->text(), " C + Shift + Space");
}

TEST_F(HotkeySettings, FreshInstallationShowsTheSwitchOn) {
  open(SettingType::hotkey);
  EXPECT_TRUE(find<kit::Switch>("globalHotkeySwitch")->value());
}

TEST_F(HotkeySettings, SwitchRegistersTheGlobalKeysOnceEachWay) {
  using hotkey::Scope;
  auto& registry = hotkey::Registry::instance();
  HeldKeys desktop;
  // Installed before the first click, because the registrations made by the switch go to whichever
  // desktop is set at that moment.
  platform::setGlobalHotkeys(&desktop);
  open(SettingType::hotkey);
  auto* sw = find<kit::Switch>("globalHotkeySwitch");
  // The switch starts on, so the first click turns it off and the steps begin with false.
  const struct {
    bool on;
    int system;
  } steps[] = {{false, 0}, {true, 6}, {false, 0}, {true, 6}};
  for (const auto& step : steps) {
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_EQ(sw->value(), step.on);
    EXPECT_EQ(sGlobalHotkey().get(), step.on);
    EXPECT_EQ(registry.count(Scope::system), step.system) << step.on;
    EXPECT_EQ(desktop.count(), step.system) << "each combination held once";
    EXPECT_EQ(registry.count(Scope::inApp), 6) << "the in-window keys stay";
  }
  // The exact total also shows that neither opening the page nor turning the switch off registers
  // anything.
  EXPECT_EQ(desktop.registrations, 12) << "six on each of the two turns on";
  // The last step leaves six system keys held in a registry that outlives the test. They are
  // released while the fake is still installed, and the fake is taken out before it goes out of
  // scope.
  registry.unregisterAll();
  platform::setGlobalHotkeys(nullptr);
}

}  // namespace
