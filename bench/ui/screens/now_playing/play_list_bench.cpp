// The play queue and the now-playing panel.
//
//   bench_play_list [tracks=100000]
//
// 1. Paint after a queue change: from setting a queue of `tracks` tracks to
//    the view's first painted frame, against the same for 100 tracks (the
//    same-run baseline) and the 200 ms target.
// 2. Scroll and locate: the mean time of a scroll step's repaint at the
//    bottom of the big queue against the same at the top of the small one.
// (What the open panel costs while a track plays is measured in the program
// itself by bench_lyric_screens.)

#include "playback/play_link.h"
#include "foundation/storage.h"
#include "ui/screens/now_playing/playlist_page.h"
#include "ui/screens/now_playing/playlist_view.h"
#include "playback/play_service.h"
#include "support/verdict.h"

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <clocale>

namespace {

using bench::verdict;


QList<Audio> queueOf(int n) {
  QList<Audio> list;
  list.reserve(n);
  for (int i = 0; i < n; ++i) {
    Audio a = Audio::empty();
    a.id = i + 1;
    a.hash = 10'000'000 + i;
    a.title = QStringLiteral("Track %1").arg(i);
    a.artist = QStringLiteral("Artist %1").arg(i % 300);
    a.category = 2;
    list << a;
  }
  return list;
}

// ms from the queue change to the first frame painted.
double paintAfterChange(PlayView& view, int n) {
  const QList<Audio> queue = queueOf(n);
  QElapsedTimer t;
  t.start();
  lumo::playListProvider().notifier().set(queue, false);
  view.repaint();
  QApplication::processEvents();
  return t.nsecsElapsed() / 1e6;
}

double scrollStep(PlayView& view, bool bottom) {
  QScrollBar* bar = view.list()->verticalScrollBar();
  bar->setValue(bottom ? bar->maximum() : 0);
  QElapsedTimer t;
  t.start();
  const int steps = 60;
  for (int i = 0; i < steps; ++i) {
    bar->setValue(bar->value() + (bottom ? -28 : 28));
    view.list()->viewport()->repaint();
  }
  return t.nsecsElapsed() / 1e6 / steps;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const int tracks = argc > 1 ? std::atoi(argv[1]) : 100000;
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  play_service::configurePlayer({QStringLiteral("null")});
  QTextStream out(stdout);

  {
    PlayView view;
    view.resize(300, 700);
    view.show();
    QApplication::processEvents();
    paintAfterChange(view, 100);  // warm-up: fonts, icons, the first covers
    paintAfterChange(view, 0);
    const double small = paintAfterChange(view, 100);
    const double big = paintAfterChange(view, tracks);
    out << "queue paint after a change: " << tracks << " tracks " << big << " ms, 100 tracks " << small
        << " ms (ratio " << big / std::max(small, 0.001) << "); target 200 ms  " << verdict(big <= 200) << "\n";
    const double bottom = scrollStep(view, true);
    lumo::playListProvider().notifier().set(queueOf(100), false);
    QApplication::processEvents();
    const double top = scrollStep(view, false);
    out << "scroll step repaint: " << bottom << " ms at the end of " << tracks << ", " << top
        << " ms in 100 (ratio " << bottom / std::max(top, 0.001) << "); target a 60 fps frame, 16.7 ms  "
        << verdict(bottom <= 16.7) << "\n";
    const int last = tracks - 1;
    lumo::playListProvider().notifier().set(queueOf(tracks), false);
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    view.list()->locate(last);
    int frames = 0;
    while (view.list()->isLocating()) {
      view.list()->viewport()->repaint();
      ++frames;
      QApplication::processEvents();
    }
    const double fps = frames * 1000.0 / std::max<qint64>(1, t.elapsed());
    out << "locate to row " << last << ": " << frames << " frames in " << t.elapsed() << " ms (" << fps
        << " fps); target 60 fps  " << verdict(fps >= 60) << "\n";
  }

  return bench::exitStatus();
}
