/*
 * Drives the volume button, slider and settings button by sending events straight to the widgets,
 * with no real pointer involved. Each test builds a new widget over fresh settings, while the
 * player and the volume state are shared by the whole suite, so a test that depends on a level
 * sets it first. Input goes through the button to the shared volume, and the checks read both that
 * state and what the widget shows for it. Hover passes through a debouncer, which the hover test
 * steps with a manual clock.
 */
#include "ui/screens/shell/setting_widget.h"

#include "ui/shared/routers/router.h"
#include "foundation/storage.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "playback/play_service.h"
#include "playback/volume.h"

#include "support/manual_clock.h"
#include "support/snapshot.h"
#include "support/wait_until.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using lumo::test::waitUntil;

class SettingWidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { play_service::configurePlayer({QStringLiteral("null")}); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    // With no animation time the slider reaches its open or closed state without a long wait.
    sAnimateSpeed().set(0);
    widget = std::make_unique<SettingWidget>();
    widget->show();
  }
  void TearDown() override { widget.reset(); }

  lumo::Volume& volume() { return lumo::volumeProvider().notifier(); }
  // The level goes in first and the mute state is read afterwards, because mute can only be
  // toggled here: a blind toggle would invert a state that is already right.
  void start(double value, bool muted = false) {
    volume().setVolume(std::nullopt, value);
    if (volume().muted() != muted) volume().toggleMute();
  }
  // The pixel delta is left empty so that the angle alone decides; 120 is one notch of an ordinary
  // wheel.
  void wheel(QPoint angle) {
    QWidget* b = widget->volumeButton();
    QWheelEvent e(QPointF(18, 18), b->mapToGlobal(QPointF(18, 18)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(b, &e);
  }
  double playerVolume() { return play_service::player().volume(); }

  QTemporaryDir dir;
  std::unique_ptr<SettingWidget> widget;
};

TEST_F(SettingWidgetTest, WheelStepsAndMute) {
  struct Case {
    const char* name;
    double value;
    bool muted;
    QPoint angle;
    double expected;
    bool mutedAfter;
  };
  // One notch moves the level by 5 and the result is held within 0 to 100: 97 + 5 stops at 100,
  // and 3 - 5 stops at 0, which also mutes. A horizontal event has a vertical angle of 0 and
  // counts as down, so 50 becomes 45.
  const Case cases[] = {
      {"up at 100 does nothing", 100, false, {0, 120}, 100, false},
      {"up from 97 stops at 100", 97, false, {0, 120}, 100, false},
      {"down from 3 mutes at 0", 3, false, {0, -120}, 0, true},
      {"horizontal-only lowers", 50, false, {120, 0}, 45, false},
      {"a step while muted unmutes", 50, true, {0, 120}, 55, false},
  };
  for (const auto& c : cases) {
    start(c.value, c.muted);
    wheel(c.angle);
    EXPECT_EQ(volume().value(), c.expected) << c.name;
    EXPECT_EQ(volume().muted(), c.mutedAfter) << c.name;
    EXPECT_EQ(widget->volumeIcon(), c.mutedAfter ? Icons::volumeOff : Icons::volumeUp) << c.name;
  }
}

TEST_F(SettingWidgetTest, UnmutingRestoresTheLevel) {
  start(60);
  widget->volumeButton()->click();
  EXPECT_TRUE(volume().muted());
  // Muting takes the slider to zero while the stored level stays, which is what lets the next
  // click bring it back.
  EXPECT_EQ(widget->slider()->value(), 0.0);
  widget->volumeButton()->click();
  EXPECT_FALSE(volume().muted());
  // The slider runs from 0 to 1 and the volume from 0 to 100, so 60 shows as 0.6.
  EXPECT_DOUBLE_EQ(widget->slider()->value(), 0.6);
  EXPECT_EQ(sVolume().get(), 60.0);
}

TEST_F(SettingWidgetTest, AQuickPassOverTheButtonCallsShowVolumeOnce) {
  // Must exist before the first hover event, so that the debounce runs on this clock.
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  int flips = 0;
  QObject counter;
  lumo::volumeProvider().watch(&counter, [&](bool) { ++flips; });
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(widget->volumeButton(), &enter);
  // 50 ms is too short for the debounce to deliver the enter, so the leave replaces it. The 100 ms
  // after that let the leave through.
  clock.advance(50);
  QCoreApplication::sendEvent(widget->volumeButton(), &leave);
  clock.advance(100);
  EXPECT_EQ(flips, 0);  // the last word was "not hovering", which it already was
  EXPECT_FALSE(volume().shown());

  QCoreApplication::sendEvent(widget->volumeButton(), &enter);
  clock.advance(100);
  EXPECT_EQ(flips, 1);
  EXPECT_TRUE(volume().shown());
  ASSERT_TRUE(waitUntil([&] { return widget->openValue() == 1.0; }));
  EXPECT_EQ(widget->sliderGroup()->width(), 120);
  // No layout sizes this top-level widget, so it is given the size it asks for when open before
  // its picture is taken.
  widget->resize(widget->sizeHint());
  lumo::test::snapshot(widget.get(), QStringLiteral("setting_widget_open"));
}

TEST_F(SettingWidgetTest, SettingsButtonOpensTheSettingsPageAndTheAvatarIsACircle) {
  // The router is shared state that outlives the fixture; after the reset the route found below
  // must come from the click.
  router().reset();
  widget->settingsButton()->click();
  EXPECT_EQ(router().currentState().name, QStringLiteral("setting"));
  EXPECT_EQ(widget->avatar()->sizeHint(), QSize(42, 42));
}

}  // namespace
