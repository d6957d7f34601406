// The player's keyboard shortcuts: what is registered, and the in-window
// keys pressed through QTest.

#include "ui/shared/hotkey.h"

#include "foundation/storage.h"
#include "ui/shared/widgets/consumer.h"
#include "platform/global_hotkeys.h"
#include "playback/play_service.h"
#include "playback/volume.h"

#include "library/audio_files.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace {

using lumo::test::waitUntil;

// Records what the global-hotkey service is asked for.
class FakeGlobalHotkeys final : public platform::GlobalHotkeys {
 public:
  bool isAvailable() const override { return true; }
  // The request list keeps every call in order, repeats included, while the map keeps one action
  // per key and modifier pair. Registering a pair again replaces its action and leaves the count
  // as it was.
  bool registerHotkey(int key, int modifiers, std::function<void()> action) override {
    order.push_back({key, modifiers});
    bindings[{key, modifiers}] = std::move(action);
    return true;
  }
  void unregisterHotkey(int key, int modifiers) override { bindings.erase({key, modifiers}); }
  // Only the bindings go; the list of requests stays as a record of what was asked for.
  void unregisterAll() override {
    ++clears;
    bindings.clear();
  }
  int count() const override { return static_cast<int>(bindings.size()); }
  // Stands in for the system delivering a key. A combination that is not registered does nothing.
  void press(int key, int modifiers) {
    auto it = bindings.find({key, modifiers});
    // The action runs from inside the map, so it must not remove its own binding while it runs.
    if (it != bindings.end()) it->second();
  }

  std::map<std::pair<int, int>, std::function<void()>> bindings;
  std::vector<std::pair<int, int>> order;
  int clears = 0;
};

class Hotkeys : public ::testing::Test {
 protected:
  // The settings file lives in a temporary directory, so each test starts with fresh settings and
  // changes nothing outside it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    play_service::configurePlayer({QStringLiteral("null")});
    // The service is handed over as a plain pointer to a fixture member, which is why the teardown
    // sets it back to null.
    platform::setGlobalHotkeys(&global);
    // A window with a button that has the focus, and a text field.
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    button = new QPushButton(QStringLiteral("a button"));
    field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    // The consumer builds no widget. It is there for the Ref that the hotkey setup takes.
    scope = new Consumer([](lumo::Ref&) -> QWidget* { return nullptr; });
    layout->addWidget(scope);
    hotkey::Registry::instance().setWindow(window.get());
    window->show();
    window->activateWindow();
    // Activation may take some event loop turns, and the button can only hold the keyboard focus
    // once its window is active.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    button->setFocus();
    // Keep the volume notifier alive between key presses.
    lumo::volumeProvider().watch(window.get(), [](bool) {});
  }
  // The hotkeys are dropped first, while the window, the consumer whose Ref they were set up with
  // and the fake service still exist. Deleting the window then deletes its child widgets.
  void TearDown() override {
    hotkey::Registry::instance().unregisterAll();
    window.reset();
    platform::setGlobalHotkeys(nullptr);
    play_service::disposePlayer();
  }
  lumo::Volume& volume() { return lumo::volumeProvider().notifier(); }

  QTemporaryDir dir;
  FakeGlobalHotkeys global;
  std::unique_ptr<QWidget> window;
  // These three belong to the window through its layout, so they are never deleted here and dangle
  // once the window is reset.
  QPushButton* button = nullptr;
  QLineEdit* field = nullptr;
  Consumer* scope = nullptr;
};

TEST_F(Hotkeys, WithoutTheSettingOnlyTheSixInWindowKeysAreRegistered) {
  sGlobalHotkey().set(false);
  LuHotkey::init(scope->ref());
  const auto all = hotkey::Registry::instance().registered();
  ASSERT_EQ(all.size(), 6);
  QList<int> keys;
  for (const auto& h : all) {
    keys << h.key;
    EXPECT_EQ(h.scope, hotkey::Scope::inApp);
    EXPECT_EQ(h.modifiers, 0);
    // Each registration carries a random (version 4) UUID as its identifier.
    EXPECT_EQ(h.identifier.version(), QUuid::Random);
  }
  // A list comparison, so the order of registration is checked together with the keys.
  EXPECT_EQ(keys, (QList<int>{Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_M}));
  EXPECT_EQ(global.count(), 0);
}

TEST_F(Hotkeys, WithTheSettingTheSameKeysWithControlShiftAreSystemWide) {
  sGlobalHotkey().set(true);
  LuHotkey::init(scope->ref());
  const int mods = Qt::ControlModifier | Qt::ShiftModifier;
  const std::vector<std::pair<int, int>> expected{{Qt::Key_Space, mods}, {Qt::Key_Left, mods}, {Qt::Key_Right, mods},
                                                  {Qt::Key_Up, mods},    {Qt::Key_Down, mods}, {Qt::Key_M, mods}};
  // Compares the calls as they were made, since the map would sort them by key and hide the order.
  EXPECT_EQ(global.order, expected);
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::system), 6);
  // The system-wide keys come in addition to the six plain in-window ones and do not replace them.
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 6);
}

// The fake's map folds repeated keys into one, so the registry counts are what would show twelve
// entries if the second init did not clear the first.
TEST_F(Hotkeys, InitTwiceLeavesOneRegistrationPerKeyAndScope) {
  sGlobalHotkey().set(true);
  LuHotkey::init(scope->ref());
  LuHotkey::init(scope->ref());
  EXPECT_EQ(global.count(), 6);
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::system), 6);
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 6);
  // Switching the setting off and calling init again drops the system-wide ones.
  sGlobalHotkey().set(false);
  LuHotkey::init(scope->ref());
  EXPECT_EQ(global.count(), 0);
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::system), 0);
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 6);
}

// A step is 5 and the result is held within 0 and 100: 98 goes up to 100 and not 103, 3 goes down
// to 0 and not -2. Ending at 0 also counts as muted.
TEST_F(Hotkeys, VolumeKeysStepByFiveAndStopAtTheEnds) {
  sGlobalHotkey().set(false);
  LuHotkey::init(scope->ref());
  struct Case {
    double from;
    int key;
    double to;
    bool muted;
  } cases[] = {
      {50, Qt::Key_Up, 55, false},   {50, Qt::Key_Down, 45, false}, {100, Qt::Key_Up, 100, false},
      {0, Qt::Key_Down, 0, true},    {3, Qt::Key_Down, 0, true},    {98, Qt::Key_Up, 100, false},
  };
  for (const auto& c : cases) {
    // Each case sets its own starting volume, so the muted state left by the case that ended at 0
    // does not carry over to the next.
    volume().setVolume(std::nullopt, c.from);
    QTest::keyClick(button, static_cast<Qt::Key>(c.key));
    EXPECT_DOUBLE_EQ(volume().value(), c.to) << c.from << " key " << c.key;
    EXPECT_EQ(volume().muted(), c.muted) << c.from << " key " << c.key;
  }
  // This relies on the order of the table: the last case ends at 100, and that is the value the
  // setting must hold.
  EXPECT_DOUBLE_EQ(sVolume().get(), 100.0);
}

TEST_F(Hotkeys, MTogglesMuteWithoutTouchingTheStoredVolume) {
  LuHotkey::init(scope->ref());
  volume().setVolume(std::nullopt, 40);
  QTest::keyClick(button, Qt::Key_M);
  EXPECT_TRUE(volume().muted());
  QTest::keyClick(button, Qt::Key_M);
  EXPECT_FALSE(volume().muted());
  // Still 40 after muting and unmuting, so the mute did not store a 0 in its place.
  EXPECT_DOUBLE_EQ(sVolume().get(), 40.0);
}

TEST_F(Hotkeys, SpacePlaysOrPausesAndIsNotAlsoAButtonPress) {
  LuHotkey::init(scope->ref());
  // A track that plays: the playing flag is the engine's, and an engine
  // with nothing loaded plays nothing.
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(lumo::test::makeSine(tone, 10));
  play_service::player().setSource(tone);
  ASSERT_TRUE(waitUntil([] { return play_service::player().playing(); }));
  // Qt clicks a focused push button on the space key, so this count would rise if the key also
  // reached the button.
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_FALSE(play_service::player().playing());
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_TRUE(play_service::player().playing());
  EXPECT_EQ(clicks, 0) << "the hotkey takes the key";
  play_service::player().stop();
}

// The typed text contains both a space and an m, two of the hotkeys. The field must receive them,
// with playback and mute left as they were.
TEST_F(Hotkeys, TextFieldKeepsItsPlainKeys) {
  LuHotkey::init(scope->ref());
  field->setFocus();
  volume().setVolume(std::nullopt, 50);
  const bool before = play_service::player().playing();
  QTest::keyClicks(field, QStringLiteral("a m"));
  EXPECT_EQ(field->text(), QStringLiteral("a m"));
  EXPECT_EQ(play_service::player().playing(), before);
  EXPECT_FALSE(volume().muted());
}

TEST_F(Hotkeys, LeftAndRightMoveThroughTheQueueWithoutWrapping) {
  LuHotkey::init(scope->ref());
  QList<Audio> queue;
  for (int i = 1; i <= 2; ++i) {
    Audio a;
    a.id = i;
    a.hash = 1000 + i;
    a.title = QStringLiteral("track %1").arg(i);
    // No file is created under these names. The test follows only which track is current, told
    // apart by the hashes 1001 and 1002.
    a.file = dir.filePath(QStringLiteral("missing-%1.mp3").arg(i));
    queue << a;
  }
  lumo::playListProvider().notifier().set(queue, false);
  // Makes the first track the current one, so the first Left press is already at the start of the
  // queue.
  lumo::playProvider().notifier().setState(queue[0]);
  QTest::keyClick(button, Qt::Key_Left);
  EXPECT_EQ(lumo::playProvider().read().hash, 1001) << "no wrap at the start";
  QTest::keyClick(button, Qt::Key_Right);
  EXPECT_EQ(lumo::playProvider().read().hash, 1002);
  QTest::keyClick(button, Qt::Key_Right);
  EXPECT_EQ(lumo::playProvider().read().hash, 1002) << "no wrap at the end";
  QTest::keyClick(button, Qt::Key_Left);
  EXPECT_EQ(lumo::playProvider().read().hash, 1001);
}

TEST_F(Hotkeys, SystemWideKeyRunsTheSameAction) {
  sGlobalHotkey().set(true);
  LuHotkey::init(scope->ref());
  volume().setVolume(std::nullopt, 50);
  // Calls the action registered for the modified key directly, with no window involved; 50 to 55
  // is the same step the plain key gives.
  global.press(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(volume().value(), 55.0);
}

}  // namespace
