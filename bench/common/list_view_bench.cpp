// A track list of 100,000 rows: how long the model takes to take the rows,
// and how long one frame of the list takes to draw while it is scrolled from
// top to bottom (smooth scrolling needs a frame well inside 16 ms).
//
//   bench_list_view [rows=100000] [frames=300]
//
// Exits non-zero when a target is missed: reset <= 50 ms, frame <= 4 ms on average.

#include "common/utils/storage.h"
#include "common/utils/theme.h"
#include "common/widgets/list_view.h"
#include "services/database/records.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  Typography::init();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;

  QList<Audio> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    Audio a;
    a.title = QStringLiteral("第 %1 首歌 Track %1").arg(i);
    a.artist = QStringLiteral("歌手 %1").arg(i % 500);
    a.hash = i + 1;
    rows.append(a);
  }

  RecordListModel<Audio> model([](const Audio& a) { return a.title.value_or(QString()); });
  RowListView view;
  view.setModel(&model);
  view.setItemDelegate(new TitleRowDelegate({}, [&model](const QModelIndex& i) {
    return model.at(i.row()).artist.value_or(QString());
  }, 56, &view));
  view.resize(900, 700);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();

  QElapsedTimer t;
  t.start();
  model.setRows(rows);
  QApplication::processEvents();
  const double resetMs = t.nsecsElapsed() / 1e6;

  QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = view.verticalScrollBar();
  t.restart();
  for (int f = 0; f < frames; ++f) {
    bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * f / std::max(1, frames - 1)));
    frame.fill(Qt::transparent);
    view.viewport()->render(&frame);
  }
  const double frameMs = t.nsecsElapsed() / 1e6 / frames;

  QTextStream out(stdout);
  out << "rows: " << count << "\n"
      << "model reset: " << QString::number(resetMs, 'f', 2) << " ms (target <= 50)\n"
      << "frame while scrolling: " << QString::number(frameMs, 'f', 3) << " ms (target <= 4)\n";
  return resetMs <= 50 && frameMs <= 4 ? 0 : 1;
}
