// Wheel steps: targets, the held ends and the animation lengths.

#include "ui/shared/widgets/list_view.h"
#include "ui/shared/widgets/smooth_scroll.h"
#include "widgets_fixture.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace {

using namespace widgets_test;

TEST(SmoothScrollStepTest, TargetsAndDurations) {
  struct Case {
    double current, previous, dy, max;
    double target;
    int duration;
  };
  const Case cases[] = {
      {0, 0, 30, 10000, 130, 400},       // a short jump takes 400 ms
      {0, 0, 60, 10000, 160, 300},       // a long one takes the duration
      {0, 0, 0, 10000, 0, 400},          // zero counts as upward: held at 0, no jump
      {500, 500, -60, 10000, 340, 300},  // upward by the delta and the step
      {9950, 9950, 60, 10000, 10000, 400},  // held at the end, short jump
      {9900, 9800, 60, 10000, 10000, 75},   // held at the end, long jump: a quarter
      {9800, 9700, 60, 10000, 9960, 300},
      {40, 300, -200, 10000, 0, 75},        // held at the start, long jump: a quarter
  };
  for (const Case& c : cases) {
    const SmoothScrollStep s = smoothScrollStep(c.current, c.previous, c.dy, c.max, 100, 300);
    EXPECT_DOUBLE_EQ(s.target, c.target) << c.current << " " << c.dy;
    EXPECT_EQ(s.durationMs, c.duration) << c.current << " " << c.dy;
  }
  EXPECT_EQ(smoothScrollStep(0, 0, 60, 10000, 100, 200).durationMs, 200);
}

class SmoothScrollTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    model = new RecordListModel<QString>([](const QString& s) { return s; }, window.get());
    QList<QString> rows;
    for (int i = 0; i < 500; ++i) rows << QString::number(i);
    model->setRows(rows);
    list = new RowListView;
    list->setModel(model);
    list->setItemDelegate(new TitleRowDelegate({}, {}, 28, list));
    scroll = new SmoothScroll(list, 100, 300, window.get());
    scroll->setGeometry(0, 0, 300, 400);
    scroll->show();
    QCoreApplication::processEvents();
  }
  void wheel(int angle) {
    const QPointF at(50, 50);
    QWheelEvent e(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &e);
  }
  RecordListModel<QString>* model = nullptr;
  RowListView* list = nullptr;
  SmoothScroll* scroll = nullptr;
};

TEST_F(SmoothScrollTest, NotchDownGlidesToTheTargetOverTheDuration) {
  wheel(-120);  // one notch down: 50 px plus the step
  EXPECT_EQ(scroll->lastDurationMs(), 300);
  EXPECT_LT(list->verticalScrollBar()->value(), 150);  // it glides, it does not jump
  ASSERT_TRUE(waitUntil([&] { return !scroll->isAnimating(); }));
  EXPECT_EQ(list->verticalScrollBar()->value(), 150);
}

TEST_F(SmoothScrollTest, NotchUpAtTheTopStaysThere) {
  wheel(120);
  EXPECT_EQ(scroll->lastDurationMs(), 400);
  ASSERT_TRUE(waitUntil([&] { return !scroll->isAnimating(); }));
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST_F(SmoothScrollTest, ManyNotchesStopExactlyAtTheEnd) {
  for (int i = 0; i < 200; ++i) wheel(-120);  // a fast spin: each notch builds on the last target
  ASSERT_TRUE(waitUntil([&] { return !scroll->isAnimating(); }));
  EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
}

}  // namespace
