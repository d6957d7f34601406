// Folder and file tiles, and the list view base with 100,000 rows.

#include "ui/shared/widgets/dir_widget.h"
#include "ui/shared/widgets/list_view.h"
#include "ui/kit/material/text.h"
#include "widgets_fixture.h"

#include <QScrollBar>

namespace {

using namespace widgets_test;

TEST_F(WidgetsTest, LongFolderNameWrapsOntoTwoLinesWithAnEllipsis) {
  DirWidget tile(QStringLiteral("一个名字非常非常非常非常非常非常长的音乐文件夹"), QStringLiteral("/music/long"));
  // The text is measured at 70, the picture's width. The long name needs more than two lines
  // there, so the second must end in an ellipsis.
  const QStringList lines = tile.nameText()->linesFor(70);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_EQ(tile.picture()->size(), QSize(70, 60));
  EXPECT_EQ(tile.path(), QStringLiteral("/music/long"));
}

TEST_F(WidgetsTest, ShortFileNameStaysOnOneLine) {
  FileWidget tile(QStringLiteral("晴天.mp3"));
  EXPECT_EQ(tile.nameText()->linesFor(70).size(), 1);
}

TEST_F(WidgetsTest, HundredThousandRowsMakeNoWidgetPerRow) {
  auto* model = new RecordListModel<QString>([](const QString& s) { return s; }, window.get());
  QList<QString> rows;
  rows.reserve(100000);
  for (int i = 0; i < 100000; ++i) rows << QStringLiteral("歌曲 %1").arg(i);
  model->setRows(rows);
  auto* view = new RowListView(window.get());
  view->setModel(model);
  view->setItemDelegate(new TitleRowDelegate({}, {}, 56, view));
  view->setGeometry(0, 0, 600, 700);
  view->show();
  QCoreApplication::processEvents();
  // The bound leaves room for the viewport and scroll bars, but a widget for each row would pass
  // it at once.
  const int widgets = static_cast<int>(view->findChildren<QWidget*>().size());
  EXPECT_LT(widgets, 20);
  // The scroll bar counts pixels: 100000 rows of 56 make 5600000, less the part already visible.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 100000 * 56 - view->viewport()->height());
  view->scrollToBottom();
  QCoreApplication::processEvents();
  // Five pixels above the lower edge is still inside the last row, which is 56 high.
  EXPECT_EQ(view->indexAt(QPoint(10, view->viewport()->height() - 5)).row(), 99999);
  // Scrolling to rows never shown before must not create widgets either.
  EXPECT_EQ(static_cast<int>(view->findChildren<QWidget*>().size()), widgets);
}

}  // namespace
