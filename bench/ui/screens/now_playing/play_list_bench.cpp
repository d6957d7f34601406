// The play queue and the now-playing panel.
//
//   bench_play_list [tracks=100000] [seconds=5]
//
// 1. Paint after a queue change: from setting a queue of `tracks` tracks to
//    the view's first painted frame, against the same for 100 tracks (the
//    same-run baseline) and the 200 ms target.
// 2. Scroll and locate: the mean time of a scroll step's repaint at the
//    bottom of the big queue against the same at the top of the small one.
// 3. Panel open while playing: process CPU time over `seconds` with the open
//    panel and the playing indicator moving, against the closed strip over
//    the same time, and the 3 % of one core target. Runs on the display
//    DISPLAY names when QT_QPA_PLATFORM is xcb (Xvfb), else offscreen.

#include "playback/play_link.h"
#include "foundation/storage.h"
#include "ui/screens/now_playing/playlist_page.h"
#include "ui/screens/now_playing/playlist_view.h"
#include "library/library_state.h"
#include "playback/play_service.h"

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <clocale>

namespace {

const char* verdict(bool met) { return met ? "met" : "MISSED"; }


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

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the process used over `seconds` of an idle event
// loop (the loop sleeps between events, as the program's does).
double cpuShareOver(int seconds) {
  const double before = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  return (cpuSeconds() - before) / (wall.elapsed() / 1000.0) * 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const int tracks = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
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

  {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* panel = new PlayListPage;
    row->addWidget(panel);
    window.resize(1124, 760);
    window.show();
    lumo::playListProvider().notifier().set(queueOf(500), false);
    lumo::playProvider().set(lumo::playListProvider().read().first());
    play_service::playerStatesProvider().set({true, play_service::ProcessingState::ready});
    QApplication::processEvents();
    const double closed = cpuShareOver(seconds);
    library::openListProvider().set(true);
    cpuShareOver(1);  // the opening animation
    const double open = cpuShareOver(seconds);
    out << "panel open while playing: " << open << " % of one core, closed strip " << closed << " % (ratio "
        << open / std::max(closed, 0.001) << "); target 3 % (platform " << QGuiApplication::platformName() << ")  "
        << verdict(open <= 3) << "\n";
  }
  return 0;
}
