// The top bar's volume slider in a real window on a private X server, driven
// by the pointer: Enter and Leave come from Qt's own pointer tracking, as in
// the program, so the slider opened from the button can be reached and
// dragged.

#include "ui/screens/shell/setting_widget.h"

#include "foundation/storage.h"
#include "playback/play_service.h"
#include "playback/volume.h"
#include "ui/kit/material/button.h"
#include "ui/screens/now_playing/play_seek_widget.h"

#include "support/manual_clock.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace lumo::test;

class SettingWidgetPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPrivateDisplay()) return;
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sAnimateSpeed().set(0);
    play_service::configurePlayer({QStringLiteral("null")});
    volume().setVolume(std::nullopt, 50);
    // The widget at the right end of a bar, as in the top bar: the slider
    // opens to the button's left.
    window = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(window.get());
    row->addStretch();
    widget = new SettingWidget;
    row->addWidget(widget);
    window->resize(600, 80);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    if (!onPrivateDisplay()) return;
    window.reset();
    play_service::disposePlayer();
  }
  static lumo::Volume& volume() { return lumo::volumeProvider().notifier(); }

  // The pointer to `at` in the window, Enter and Leave coming from the X server.
  void pointTo(QPoint at) {
    QTest::mouseMove(window.get(), at);
    ASSERT_TRUE(waitUntil([&] { return window->mapFromGlobal(QCursor::pos()) == at; }));
    QWidget* under = window->childAt(at);
    ASSERT_TRUE(waitUntil([&] { return !under || under->underMouse(); }));
  }
  QPoint centreOf(QWidget* w) const { return w->mapTo(window.get(), w->rect().center()); }
  // Lets the hover debounce speak and the slider's animation settle. The
  // box's new width reaches the bar's layout through a posted request,
  // which may still wait when the value arrives: until it is handled the
  // slider stands where it stood closed, and a point taken from it lies
  // beside the slider once it is laid out.
  void settle(ManualClock& clock) {
    clock.advance(100);
    const double target = volume().shown() ? 1.0 : 0.0;
    ASSERT_TRUE(waitUntil([&] { return widget->openValue() == target; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }

  QTemporaryDir dir;
  std::unique_ptr<QWidget> window;
  SettingWidget* widget = nullptr;
};

TEST_F(SettingWidgetPointerTest, TheSliderStaysOpenFromTheButtonThroughADragAndClosesAfter) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  ManualClock clock(ManualClock::withDebouncer);
  QWidget* button = widget->volumeButton();

  pointTo(centreOf(button));
  settle(clock);
  ASSERT_TRUE(volume().shown());
  ASSERT_TRUE(widget->sliderGroup()->isVisible());

  // From the button onto the slider: it stays open.
  SeekSlider* slider = widget->slider();
  const QPoint onSlider = centreOf(slider);
  ASSERT_EQ(window->childAt(onSlider), slider);
  pointTo(onSlider);
  settle(clock);
  EXPECT_TRUE(volume().shown()) << "the slider closed under the pointer";

  // A drag from the slider's middle to its left end and beyond, out of the
  // slider: open all the while, and the volume follows.
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, onSlider);
  const QPoint beyond(slider->mapTo(window.get(), QPoint(0, 0)).x() - 60, onSlider.y());
  QTest::mouseMove(window->windowHandle(), beyond);
  settle(clock);
  EXPECT_TRUE(volume().shown()) << "the slider closed during a drag";
  EXPECT_TRUE(slider->isDragging());
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, beyond);
  EXPECT_EQ(volume().value(), 0.0);

  // Released away from both: it closes.
  pointTo(QPoint(20, 40));
  settle(clock);
  EXPECT_FALSE(volume().shown());
}

}  // namespace
