// The in-window hotkeys in real windows on a private X server: key presses
// go to the window that has the focus, as the X server's would, and Qt
// routes them on (to an open popup first) as in the program.

#include "ui/shared/hotkey.h"

#include "foundation/storage.h"
#include "playback/play_service.h"
#include "playback/volume.h"
#include "ui/shared/widgets/consumer.h"

#include "library/audio_files.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace lumo::test;

class HotkeyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPrivateDisplay()) return;
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sGlobalHotkey().set(false);
    play_service::configurePlayer({QStringLiteral("null")});
    main = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(main.get());
    button = new QPushButton(QStringLiteral("一个按钮"));
    layout->addWidget(button);
    scope = new Consumer([](lumo::Ref&) -> QWidget* { return nullptr; });
    layout->addWidget(scope);
    main->resize(300, 200);
    hotkey::Registry::instance().setWindow(main.get());
    LuHotkey::init(scope->ref());
    // Keep the volume notifier alive between key presses.
    lumo::volumeProvider().watch(main.get(), [](bool) {});
    volume().setVolume(std::nullopt, 50);
  }
  void TearDown() override {
    if (!onPrivateDisplay()) return;
    hotkey::Registry::instance().unregisterAll();
    dialog.reset();
    main.reset();
    play_service::disposePlayer();
  }
  static lumo::Volume& volume() { return lumo::volumeProvider().notifier(); }

  void showActive(QWidget* w) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w; }));
  }
  // A key as the X server gives it: to the window that has the focus.
  static void press(Qt::Key key, char text = 0) {
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_NE(focused, nullptr);
    if (text) QTest::keyClick(focused, text);
    else QTest::keyClick(focused, key);
  }

  // A folder chooser's kind of dialog over the main window: a path field
  // whose completer offers folders as one types.
  QLineEdit* showPathDialog() {
    dialog = std::make_unique<QDialog>(main.get());
    auto* layout = new QVBoxLayout(dialog.get());
    auto* field = new QLineEdit;
    auto* completer = new QCompleter(QStringList{QStringLiteral("/srv/music"), QStringLiteral("/srv/media"),
                                                 QStringLiteral("/srv/movies")},
                                     field);
    field->setCompleter(completer);
    layout->addWidget(field);
    dialog->resize(300, 80);
    showActive(dialog.get());
    field->setFocus();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    return field;
  }

  QTemporaryDir dir;
  std::unique_ptr<QWidget> main;
  std::unique_ptr<QDialog> dialog;
  QPushButton* button = nullptr;
  Consumer* scope = nullptr;
};

TEST_F(HotkeyWindowTest, KeysTypedWithACompletionPopupOpenStayInTheField) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  showActive(main.get());
  QLineEdit* field = showPathDialog();
  for (const char c : QByteArrayLiteral("/srv/")) {
    if (c) press(Qt::Key_unknown, c);
  }
  QCompleter* completer = field->completer();
  ASSERT_TRUE(waitUntil([&] { return completer->popup()->isVisible(); }));

  // Each of the six keys with the popup open: the field or the popup has it,
  // the player does not.
  const bool playing = play_service::player().playing();
  struct Case {
    Qt::Key key;
    char text;
  } cases[] = {{Qt::Key_M, 'm'},   {Qt::Key_Down, 0}, {Qt::Key_Up, 0},
               {Qt::Key_Space, ' '}, {Qt::Key_Left, 0}, {Qt::Key_Right, 0}};
  for (const Case& c : cases) {
    press(c.key, c.text);
    EXPECT_DOUBLE_EQ(volume().value(), 50.0) << "key " << c.key;
    EXPECT_FALSE(volume().muted()) << "key " << c.key;
    EXPECT_EQ(play_service::player().playing(), playing) << "key " << c.key;
  }

  // Typing a whole path through the popup loses no letter.
  field->clear();
  ASSERT_TRUE(waitUntil([&] { return !completer->popup()->isVisible(); }));
  for (const char c : QByteArrayLiteral("/srv/music")) {
    if (c) press(Qt::Key_unknown, c);
  }
  EXPECT_EQ(field->text(), QStringLiteral("/srv/music"));
  EXPECT_FALSE(volume().muted());
}

TEST_F(HotkeyWindowTest, TheMainWindowWithAButtonFocusedStillHasTheKeys) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  showActive(main.get());
  button->setFocus();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == button; }));
  // A track that plays: the playing flag is the engine's, and an engine
  // with nothing loaded plays nothing.
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(lumo::test::makeSine(tone, 10));
  play_service::player().setSource(tone);
  ASSERT_TRUE(waitUntil([] { return play_service::player().playing(); }));
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  press(Qt::Key_Space, ' ');
  EXPECT_TRUE(waitUntil([] { return !play_service::player().playing(); }));
  press(Qt::Key_M, 'm');
  EXPECT_TRUE(volume().muted());
  EXPECT_EQ(clicks, 0) << "the hotkey takes the key";

  // Once a dialog is the active window the keys are its own, and they come
  // back with the main window.
  showPathDialog();
  press(Qt::Key_M, 'm');
  EXPECT_TRUE(volume().muted());
  dialog->hide();
  showActive(main.get());
  press(Qt::Key_M, 'm');
  EXPECT_FALSE(volume().muted());
}

}  // namespace
