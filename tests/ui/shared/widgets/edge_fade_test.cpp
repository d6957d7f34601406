// The fade over a scroll area's viewport: it covers the viewport as it
// moves and grows, and the area can be destroyed under it.

#include "ui/shared/widgets/edge_fade.h"
#include "ui/shared/widgets/widgets_fixture.h"

#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>

#include <cstdlib>

namespace {

using widgets_test::WidgetsTest;

TEST_F(WidgetsTest, EdgeFadeCoversTheViewportAndFadesOnlyWhereThereIsMore) {
  auto* list = new QListWidget(window.get());
  for (int i = 0; i < 200; ++i) list->addItem(QString::number(i));
  list->setGeometry(10, 10, 300, 400);
  EdgeFade* fade = EdgeFade::install(list);
  list->show();
  ASSERT_TRUE(widgets_test::waitUntil([&] { return fade->geometry() == list->viewport()->geometry(); }));
  EXPECT_FALSE(fade->leadingShown());
  EXPECT_TRUE(fade->trailingShown());
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  EXPECT_TRUE(fade->leadingShown());
  EXPECT_FALSE(fade->trailingShown());
  list->resize(340, 300);
  EXPECT_TRUE(widgets_test::waitUntil([&] { return fade->geometry() == list->viewport()->geometry(); }));
}

// A view on a card fades into the card's colour, not the page's.
TEST_F(WidgetsTest, EdgeFadeTakesTheColourItIsGiven) {
  auto* list = new QListWidget(window.get());
  for (int i = 0; i < 200; ++i) list->addItem(QString::number(i));
  list->setGeometry(10, 10, 300, 400);
  const QColor card(12, 200, 90);
  EdgeFade* fade = EdgeFade::install(list, [&] { return card; });
  list->show();
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  ASSERT_TRUE(widgets_test::waitUntil([&] { return fade->geometry() == list->viewport()->geometry(); }));
  const QImage shot = list->grab().toImage();
  const QPoint top = list->viewport()->geometry().topLeft() + QPoint(150, 0);
  const QPoint bottom = list->viewport()->geometry().bottomLeft() + QPoint(150, 0);
  // The outermost pixel row is the gradient's first half pixel: the colour, all but.
  const auto near = [&](QPoint at) {
    const QColor c = shot.pixelColor(at * shot.devicePixelRatio());
    return std::abs(c.red() - card.red()) <= 8 && std::abs(c.green() - card.green()) <= 8 &&
           std::abs(c.blue() - card.blue()) <= 8;
  };
  EXPECT_TRUE(near(top));
  EXPECT_TRUE(near(bottom));
}

// A library page's grid is deleted while shown when the home tabs switch:
// its viewport still gets events from Qt while the area is half destroyed
// (no longer a scroll area), and the fade must not ask the area for anything
// then (UBSan's type check in the sanitizer build).
TEST_F(WidgetsTest, AShownAreaWithAFadeIsDestroyedWithIt) {
  auto* list = new QListWidget(window.get());
  for (int i = 0; i < 50; ++i) list->addItem(QString::number(i));
  list->setGeometry(10, 10, 300, 400);
  QPointer<EdgeFade> fade = EdgeFade::install(list);
  list->show();
  QCoreApplication::processEvents();
  delete list;
  EXPECT_TRUE(fade.isNull());
}

}  // namespace
