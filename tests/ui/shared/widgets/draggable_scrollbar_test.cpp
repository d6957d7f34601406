// The A-Z column: the letter of a drag, the thumb's bounds and its
// independence from scrolling while a letter is chosen, and clearing.

#include "ui/shared/widgets/draggable_scrollbar.h"
#include "ui/shared/widgets/list_view.h"
#include "library/library_state.h"
#include "widgets_fixture.h"

#include <QScrollBar>

namespace {

using namespace widgets_test;

TEST(LetterTest, DragFractionPicksTheLetter) {
  struct Case {
    double fraction;
    const char* letter;
  };
  // The cases fit slots of 1/26 each: 0.04 x 26 = 1.04 lies in the second slot, B, and 0.96 x 26 =
  // 24.96 in the 25th, Y. A fraction of 1 would be past the last slot and is held at Z, as -0.2 is
  // held at A.
  const Case cases[] = {{0, "A"}, {0.5, "N"}, {1, "Z"}, {0.99, "Z"}, {-0.2, "A"}, {0.04, "B"}, {0.96, "Y"}};
  for (const Case& c : cases) EXPECT_EQ(letterForFraction(c.fraction), QLatin1String(c.letter)) << c.fraction;
  EXPECT_EQ(letterItems().size(), 26);
}

class ScrollbarTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // The provider is shared between tests, so a letter left by an earlier one has to go first.
    library::letterProvider().set(std::nullopt);
    model = new RecordListModel<QString>([](const QString& s) { return s; }, window.get());
    QList<QString> rows;
    for (int i = 0; i < 2000; ++i) rows << QStringLiteral("第 %1 首").arg(i);
    model->setRows(rows);
    list = new RowListView;
    list->setModel(model);
    list->setItemDelegate(new TitleRowDelegate({}, {}, 28, list));
    // Records what the bar passes on each call; the returned letter becomes the label text. It
    // does not publish to letterProvider(), so tests that need a letter there set it themselves.
    bar = new DraggableScrollbar(list, Theme::scheme().primary, [this](double offset, double fraction) {
      calls.append({offset, fraction});
      return letterForFraction(fraction);
    }, window.get());
    bar->setGeometry(0, 0, 400, 600);  // the thumb's range: 600 - 42 = 558
    bar->show();
    QCoreApplication::processEvents();
  }
  RecordListModel<QString>* model = nullptr;
  RowListView* list = nullptr;
  DraggableScrollbar* bar = nullptr;
  QList<QPair<double, double>> calls;
};

TEST_F(ScrollbarTest, ThumbTopHalfAndBottomGiveAAndNAndZ) {
  bar->dragStart();
  EXPECT_EQ(bar->labelText(), QStringLiteral("A"));
  // dragUpdate() takes a distance, not a position: 279 of 558 is 0.5, which gives N. The huge
  // steps after it show the thumb stopping at either end.
  bar->dragUpdate(279);
  EXPECT_DOUBLE_EQ(calls.last().second, 0.5);
  EXPECT_EQ(bar->labelText(), QStringLiteral("N"));
  bar->dragUpdate(10000);
  EXPECT_DOUBLE_EQ(bar->barOffset(), 558);
  EXPECT_EQ(bar->labelText(), QStringLiteral("Z"));
  bar->dragUpdate(-10000);
  EXPECT_DOUBLE_EQ(bar->barOffset(), 0);
  EXPECT_EQ(bar->labelText(), QStringLiteral("A"));
}

TEST_F(ScrollbarTest, ScrollingWhileALetterIsChosenMovesNeitherThumbNorOffset) {
  bar->dragStart();
  bar->dragUpdate(100);
  const double offsetBefore = calls.last().first;
  list->verticalScrollBar()->setValue(5000);
  EXPECT_DOUBLE_EQ(bar->barOffset(), 100);
  // A zero step moves nothing but calls the label callback again, so the offset after the scroll
  // can be compared. It stays at 121, the thumb top of 100 plus 21, half the thumb's 42; the
  // scroll to 5000 does not enter it.
  bar->dragUpdate(0);
  EXPECT_DOUBLE_EQ(calls.last().first, offsetBefore);
  EXPECT_DOUBLE_EQ(offsetBefore, 0 + 100 + 21);
}

TEST_F(ScrollbarTest, ScrollingMovesTheThumbInProportionAndHoldsItInsideTheBar) {
  QScrollBar* s = list->verticalScrollBar();
  const double max = s->maximum();
  ASSERT_GT(max, 0);
  s->setValue(static_cast<int>(max / 2));
  // The cast is repeated because the scroll bar holds whole numbers; with an odd maximum, plain
  // halving would be off by half a step.
  EXPECT_NEAR(bar->barOffset(), 558.0 * static_cast<int>(max / 2) / max, 1e-6);
  EXPECT_TRUE(waitUntil([&] { return bar->thumbVisibility() > 0; }));
  s->setValue(s->maximum());
  EXPECT_DOUBLE_EQ(bar->barOffset(), 558);
  s->setValue(0);
  EXPECT_DOUBLE_EQ(bar->barOffset(), 0);
  // 1 s after the last scroll the thumb hides again.
  EXPECT_TRUE(waitUntil([&] { return bar->thumbVisibility() == 0; }));
  EXPECT_FALSE(bar->thumbLayer()->isVisible());
}

TEST_F(ScrollbarTest, RightClickWithoutAChosenLetterDoesNothing) {
  // The letter is set without a drag, so the bar itself has nothing chosen and must leave the
  // provider alone.
  library::letterProvider().set(QStringLiteral("Q"));
  mouse(list->viewport(), QEvent::MouseButtonPress, QPointF(50, 50), Qt::RightButton);
  EXPECT_EQ(library::letterProvider().read(), QStringLiteral("Q"));
}

TEST_F(ScrollbarTest, RightClickOrBackButtonAfterADragClearsTheLetterAndSendsTheThumbToTheTop) {
  // The second pass also shows that a new drag works after the first one was cleared.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::BackButton}) {
    bar->dragStart();
    bar->dragUpdate(300);
    library::letterProvider().set(QStringLiteral("O"));
    mouse(list->viewport(), QEvent::MouseButtonPress, QPointF(50, 50), button);
    EXPECT_EQ(library::letterProvider().read(), std::nullopt);
    EXPECT_FALSE(bar->isDragInProcess());
    EXPECT_DOUBLE_EQ(bar->barOffset(), 0);
    EXPECT_TRUE(bar->labelText().isEmpty());
  }
  EXPECT_TRUE(waitUntil([&] { return bar->thumbVisibility() == 0 && bar->labelVisibility() == 0; }));
}

TEST_F(ScrollbarTest, DraggingTheThumbWithThePointerPicksALetter) {
  // Show the thumb by scrolling, then drag it down by half the range.
  list->verticalScrollBar()->setValue(1);
  list->verticalScrollBar()->setValue(0);
  ASSERT_TRUE(waitUntil([&] { return bar->thumbVisibility() == 1.0; }));
  QWidget* thumb = bar->thumbLayer();
  ASSERT_TRUE(thumb->isVisible());
  const QPointF at(thumb->width() - 10, 20);
  mouse(thumb, QEvent::MouseButtonPress, at);
  mouse(thumb, QEvent::MouseMove, at + QPointF(0, 2));
  // 279 more is half the range. Even with the first 2 pixels counted, 281 / 558 = 0.504 still
  // gives N.
  mouse(thumb, QEvent::MouseMove, at + QPointF(0, 2 + 279));
  mouse(thumb, QEvent::MouseButtonRelease, at + QPointF(0, 2 + 279));
  EXPECT_TRUE(bar->isDragInProcess());  // releasing changes nothing
  EXPECT_EQ(bar->labelText(), QStringLiteral("N"));
}

TEST_F(ScrollbarTest, LibraryLabelPublishesTheLetterAfterAPause) {
  const auto builder = letterLabelBuilder();
  struct Case {
    double p;
    const char* letter;
  };
  // floor(clamp(p, 0, 0.99) x 26): the bottom end still names "Z".
  const Case cases[] = {{-0.5, "A"}, {0, "A"}, {0.2, "F"}, {0.99, "Z"}, {1, "Z"}, {1.5, "Z"}, {0.5, "N"}};
  // Keep 0.5 as the last case: each call restarts the pause, so the letter published below is that
  // of the final call. 1.5 is held at 0.99, and 0.99 x 26 = 25.74 gives index 25, Z.
  for (const Case& c : cases) EXPECT_EQ(builder(0, c.p), QString::fromLatin1(c.letter)) << c.p;
  EXPECT_EQ(library::letterProvider().read(), std::nullopt);  // not yet: 500 ms after the last call
  EXPECT_TRUE(waitUntil([] { return library::letterProvider().read() == QStringLiteral("N"); }));
}

TEST_F(ScrollbarTest, ShortHoverOverTheColumnShowsNothing) {
  mouse(list->viewport(), QEvent::MouseMove, QPointF(390, 300));
  leave(list->viewport());
  // Passes only by timing out, so the test takes the full 800 ms.
  EXPECT_FALSE(waitUntil([&] { return bar->thumbVisibility() > 0; }, 800));
}

TEST_F(ScrollbarTest, RestingOverTheColumnShowsTheThumb) {
  mouse(list->viewport(), QEvent::MouseMove, QPointF(390, 300));
  EXPECT_TRUE(waitUntil([&] { return bar->thumbVisibility() == 1.0; }));
  EXPECT_TRUE(bar->thumbLayer()->isVisible());
}

}  // namespace
