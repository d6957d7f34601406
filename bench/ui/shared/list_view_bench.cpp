// A track list of 100,000 rows: how long the model takes to take the rows,
// and how long one frame of the list takes to draw while it is scrolled from
// top to bottom (smooth scrolling needs a frame well inside 16 ms). Each is
// set against the same run's plain Qt list: a QStringListModel of the same
// titles in a QListView of the same size with its default delegate, reset
// and scrolled the same way. Targets: reset within 1.5 x; a frame within
// 3 x (our rows draw a second line, a cover and the theme's colours).
// Earlier absolute targets, for information: reset <= 50 ms, frame <= 4 ms.
//
//   bench_list_view [rows=100000] [frames=300]
//
// Exits non-zero when a target is missed.

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/list_view.h"
#include "database/records.h"
#include "support/verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QStringListModel>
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

  // Timed draws of `frames` frames while `list` scrolls from top to bottom.
  auto scrollFrames = [frames](QAbstractScrollArea& list) {
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list.verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    for (int f = 0; f < frames; ++f) {
      bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * f / std::max(1, frames - 1)));
      frame.fill(Qt::transparent);
      list.viewport()->render(&frame);
    }
    return clock.nsecsElapsed() / 1e6 / frames;
  };

  // The plain Qt list first.
  QStringList titles;
  titles.reserve(count);
  for (const Audio& a : std::as_const(rows)) titles << *a.title;
  QStringListModel plainModel;
  QListView plain;
  plain.setModel(&plainModel);
  plain.setUniformItemSizes(true);
  plain.resize(900, 700);
  plain.setAttribute(Qt::WA_DontShowOnScreen);
  plain.show();
  QElapsedTimer t;
  t.start();
  plainModel.setStringList(titles);
  QApplication::processEvents();
  const double plainResetMs = t.nsecsElapsed() / 1e6;
  const double plainFrameMs = scrollFrames(plain);
  plain.hide();

  t.restart();
  model.setRows(rows);
  QApplication::processEvents();
  const double resetMs = t.nsecsElapsed() / 1e6;

  const double frameMs = scrollFrames(view);

  QTextStream out(stdout);
  auto line = [&out](const char* what, double ours, double base, double maxRatio) {
    const double ratio = base > 0 ? ours / base : 0;
    out << what << QString::number(ours, 'f', 3) << " ms  baseline " << QString::number(base, 'f', 3)
        << " ms  ratio " << QString::number(ratio, 'f', 2) << "  target <= " << QString::number(maxRatio, 'f', 2)
        << "  " << bench::verdict(ratio <= maxRatio) << "\n";
    return ratio <= maxRatio;
  };
  out << "rows: " << count << "\n";
  const bool resetOk = line("model reset:           ", resetMs, plainResetMs, 1.5);
  const bool frameOk = line("frame while scrolling: ", frameMs, plainFrameMs, 3.0);
  return bench::exitStatus(!resetOk || !frameOk);
}
