#pragma once

// The window shell in an offscreen window over recording host fakes, with
// the gesture layer on a manual clock. Mouse input goes through QTest to
// the deepest widget under a point, as Qt would deliver it.

#include "ui/shared/window_tool.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/hotkey.h"
#include "foundation/storage.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/shell/placeholder_pages.h"
#include "ui/shared/state/favorite_state.h"
#include "ui/shared/state/search_state.h"
#include "playback/play_service.h"

#include "support/filled_seams.h"
#include "support/manual_clock.h"
#include "support/platform_fakes.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace lumo::test {

class ShellFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    play_service::configurePlayer({QStringLiteral("null")});
    sAnimateSpeed().set(0);
    router().reset();
    rootRouter().reset();
    rootLayerFlag() = false;
    tabProvider().set(TabType::home);
    search_widget::searchProvider().set(false);
    search_widget::searchQueryProvider().set(QString());
    favorite_page::favoriteProvider().set(false);
    placeholder_pages::registerUnbuiltPages();
    seams.fill(window_tool::host(), window_tool::Host{&host, &screens});
    top = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(top.get());
    layout->setContentsMargins(0, 0, 0, 0);
    shell = new DeskApp;
    layout->addWidget(shell);
    top->resize(1124, 760);
    top->show();
    host.position = QPoint(0, 0);
    host.setSize(QSize(1124, 760));
    journal.clear();
  }
  void TearDown() override {
    top.reset();
    play_service::disposePlayer();
  }

  // Where the shell asks the screens for the cursor: in the top strip or not.
  void cursorInStrip(bool in) { screens.cursor = in ? QPoint(600, 20) : QPoint(600, 300); }

  QWidget* under(QPoint p) {
    QWidget* w = top->childAt(p);
    return w ? w : top.get();
  }
  void press(Qt::MouseButton b, QPoint p) {
    QWidget* w = under(p);
    QTest::mousePress(w, b, {}, w->mapFrom(top.get(), p));
    last = p;
  }
  void release(Qt::MouseButton b) {
    QWidget* w = under(last);
    QTest::mouseRelease(w, b, {}, w->mapFrom(top.get(), last));
  }
  void click(Qt::MouseButton b, QPoint p) {
    press(b, p);
    release(b);
  }
  void doubleClick(Qt::MouseButton b, QPoint p) {
    click(b, p);
    clock.advance(60);
    click(b, p);
    clock.advance(1000);
  }
  void longPress(Qt::MouseButton b, QPoint p) {
    press(b, p);
    clock.advance(600);
    release(b);
    clock.advance(1000);
  }
  void drag(QPoint from, QPoint to) {
    press(Qt::LeftButton, from);
    QWidget* w = under(from);
    QTest::mouseMove(w, w->mapFrom(top.get(), to));
    last = to;
    release(Qt::LeftButton);
    clock.advance(1000);
  }

  QTemporaryDir dir;
  ManualClock clock;
  QStringList journal;
  FakeWindowHost host{&journal};
  FakeScreens screens;
  lumo::test::FilledSeams seams;
  std::unique_ptr<QWidget> top;
  DeskApp* shell = nullptr;
  QPoint last;

  // A point on the top bar away from its buttons, and one in the page area.
  static constexpr QPoint kTopBar{600, 28};
  static constexpr QPoint kPageArea{500, 400};
};

}  // namespace lumo::test
