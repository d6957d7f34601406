// CPU of the screens that move with the music (the lyric page, the open
// now-playing panel, the top-bar line) under a private Xvfb, with a real
// player (libmpv, ao=null) playing, and the same screens paused: the
// process's user + system time per wall second.
//
//   build/release/bench_lyric_screens [--seconds=20] [--warmup=3] [--part=1..4]
//
// Runs of the same length one after the other, each in a 1124 x 760 window:
// the baselines (the same player playing, then paused, behind an empty
// window), the lyric page with a word-timed lyric, the open now-playing
// panel with a queue of 500, the empty window with only a box the size of
// the queue's playing indicator repainted at its rate (the least that motion
// costs, printed for information), the top-bar line alone; then the three again
// with the player paused. Each figure prints its same-run
// baseline, the ratio, and "met" or "MISSED" against its target (% of one
// core, the player's own share included): lyric page <= 5 %, panel <= 3 %,
// any screen paused <= 0.5 %. Beside each figure, what was painted: paint
// events per second and the UI thread's paint time per second by widget
// class, the largest first (the terms to work on). Needs Xvfb and ffmpeg;
// everything it writes lives in a temporary folder.

#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"
#include "foundation/storage.h"
#include "library/library_state.h"
#include "playback/play_link.h"
#include "ui/screens/lyric/lyric_view.h"
#include "ui/screens/lyric/lyrics_widget.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/screens/now_playing/playlist_page.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"
#include "ui/screens/lyric/lyric_page.h"
#include "playback/play_service.h"
#include "support/xvfb.h"
#include "support/bench_cpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QPainter>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

using bench::processCpuSeconds;
using bench::spin;

int option(int argc, char** argv, const char* name, int fallback) {
  const QByteArray prefix = QByteArray("--") + name + '=';
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith(prefix)) return QByteArray(argv[i]).mid(prefix.size()).toInt();
  return fallback;
}

// Times every paint event by the class of the widget painted.
class PaintTimingApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    if (!counting_ || e->type() != QEvent::Paint) return QApplication::notify(receiver, e);
    QElapsedTimer t;
    t.start();
    const bool done = QApplication::notify(receiver, e);
    QString name = QString::fromLatin1(receiver->metaObject()->className());
    if (!receiver->objectName().isEmpty()) name += QLatin1Char('#') + receiver->objectName();
    // A plain unnamed widget is told by what holds it.
    else if (name == QLatin1String("QWidget") && receiver->parent())
      name += QStringLiteral(" in ") + QString::fromLatin1(receiver->parent()->metaObject()->className()) +
              (receiver->parent()->objectName().isEmpty() ? QString() : QLatin1Char('#') + receiver->parent()->objectName());
    auto& term = terms_[name];
    term.first += 1;
    term.second += t.nsecsElapsed() / 1e6;
    return done;
  }
  void count(bool on) {
    counting_ = on;
    if (on) terms_.clear();
  }
  // "Class n/s m ms/s", the largest paint time first.
  QString terms(double seconds) const {
    QList<std::pair<QString, std::pair<int, double>>> list;
    for (auto it = terms_.begin(); it != terms_.end(); ++it) list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
    QStringList out;
    for (const auto& [name, term] : list.mid(0, 6))
      out << QStringLiteral("%1 %2/s %3 ms/s").arg(name).arg(term.first / seconds, 0, 'f', 1).arg(term.second / seconds, 0, 'f', 2);
    return out.isEmpty() ? QStringLiteral("nothing painted") : out.join(QStringLiteral(", "));
  }

 private:
  bool counting_ = false;
  QHash<QString, std::pair<int, double>> terms_;
};

// Lines of 8 words every 3 s, a 7 s gap every 20 lines, a translation each.
std::pair<QString, QString> wordTimedLyric(int seconds) {
  QString text, trans;
  qint64 start = 0;
  for (int i = 0; start < seconds * 1000LL; ++i) {
    if (i % 20 == 19) start += 7000;
    text += QStringLiteral("[%1,2800]").arg(start);
    for (int w = 0; w < 8; ++w) text += QStringLiteral("词语%1 (%2,350)").arg(w).arg(start + w * 350);
    text += QLatin1Char('\n');
    trans += QStringLiteral("[%1:%2.%3]第%4行的翻译\n")
                 .arg(start / 60000, 2, 10, QLatin1Char('0'))
                 .arg(start / 1000 % 60, 2, 10, QLatin1Char('0'))
                 .arg(start % 1000 / 10, 2, 10, QLatin1Char('0'))
                 .arg(i);
    start += 3000;
  }
  return {text, trans};
}

QList<Audio> queueOf(const QString& file, int n) {
  QList<Audio> list;
  for (int i = 0; i < n; ++i) {
    Audio a = Audio::empty();
    a.id = i + 1;
    a.hash = 10'000'000 + i;
    a.title = QStringLiteral("第 %1 首歌").arg(i);
    a.artist = QStringLiteral("歌手 %1").arg(i % 300);
    a.category = 2;
    if (i == 0) a.file = file;
    list << a;
  }
  return list;
}

struct Figure {
  double cpu = 0;  // % of one core
  QString paints;
};

// Shows `content` (or nothing) in a 1124 x 760 window and measures the CPU
// share over `seconds` after `warmup` seconds.
Figure measure(PaintTimingApp& app, QWidget* content, int warmup, int seconds) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
  window.resize(1124, 760);
  window.show();
  spin(warmup * 1000);
  app.count(true);
  const double cpu0 = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  spin(seconds * 1000);
  const double elapsed = wall.nsecsElapsed() / 1e9;
  Figure f{(processCpuSeconds() - cpu0) / elapsed * 100.0, app.terms(elapsed)};
  app.count(false);
  return f;
}

// The open now-playing panel at the window's right, as the shell places it.
QWidget* openPanel() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  layout->addWidget(new PlayListPage);
  return row;
}

QWidget* topBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->addWidget(new LyricsWidget, 1, Qt::AlignTop);
  return bar;
}

// The least the queue's playing indicator can cost: a plain widget that
// repaints a 32 x 18 box of the indicator's bars (drawn by its own painter)
// 24 times a second, as the indicator does, with nothing else in the window.
class BoxMotion : public QWidget {
 public:
  BoxMotion() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      step_ = (step_ + 1) % 24;
      update(kBox);
    });
    timer_.start(1000 / 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    play_wave::paint(p, QRectF(kBox), play_wave::Motion::valueAt(step_ * double(play_wave::Motion::kLoopMs) / 24));
  }

 private:
  static constexpr QRect kBox{1050, 400, 32, 18};
  QTimer timer_;
  int step_ = 0;
};

bool report(const char* what, const Figure& f, const Figure& baseline, double target) {
  const bool met = f.cpu <= target;
  std::printf("%s: %.2f %% of one core; baseline %.2f %%; ratio %.2f; target <= %.1f %%: %s\n", what, f.cpu, baseline.cpu,
              baseline.cpu > 0 ? f.cpu / baseline.cpu : 0.0, target, met ? "met" : "MISSED");
  std::printf("  painted: %s\n", qPrintable(f.paints));
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = option(argc, argv, "seconds", 20);
  const int warmup = option(argc, argv, "warmup", 3);
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) {
    std::fprintf(stderr, "bench_lyric_screens: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    return 2;
  }
  qputenv("DISPLAY", x->display().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  PaintTimingApp app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  sAnimateSpeed().set(2);
  Typography::init();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::dark), false);
  lumo::playWidthProvider().set(300);

  const int total = 10 * (warmup + seconds) + 10;
  const QString file = dir.filePath(QStringLiteral("bench.mp3"));
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=%1").arg(total), file});
  if (!ff.waitForFinished(120000) || ff.exitCode() != 0) {
    std::fprintf(stderr, "bench_lyric_screens: ffmpeg could not make the test file\n");
    return 2;
  }
  const auto [text, trans] = wordTimedLyric(total);
  lumo::lyricProvider().set(std::make_shared<lumo::LyricTool>(lumo::Qrc::fromQrcText(text, trans)));

  play_service::configurePlayer({QStringLiteral("null")});
  auto& player = play_service::player();
  player.setSource(file);
  const QList<Audio> queue = queueOf(file, 500);
  lumo::playListProvider().notifier().set(queue, false);
  lumo::playProvider().set(queue.first());
  library::openListProvider().set(true);
  spin(1000);
  if (!play_service::playerStatesProvider().read().playing) {
    std::fprintf(stderr, "bench_lyric_screens: the player does not play the test file\n");
    return 2;
  }

  if (const int part = option(argc, argv, "part", 0)) {
    // For a profiler: the page (1) or one of its parts alone: the list (2),
    // the background (3), the controls (4); the open panel (5).
    QWidget* w = part == 1   ? static_cast<QWidget*>(new LyricsPage)
                 : part == 2 ? static_cast<QWidget*>(new LyricView)
                 : part == 3 ? static_cast<QWidget*>(new MeshBackground(lyric_page::getColors()))
                 : part == 4 ? static_cast<QWidget*>(new LyricOpWidget)
                             : openPanel();
    const Figure f = measure(app, w, warmup, seconds);
    std::printf("part %d: %.2f %% of one core\n  painted: %s\n", part, f.cpu, qPrintable(f.paints));
    return 0;
  }
  const Figure baseline = measure(app, nullptr, warmup, seconds);
  const Figure page = measure(app, new LyricsPage, warmup, seconds);
  const Figure panel = measure(app, openPanel(), warmup, seconds);
  const Figure motion = measure(app, new BoxMotion, warmup, seconds);
  const Figure bar = measure(app, topBar(), warmup, seconds);
  player.pause();
  const Figure pausedBaseline = measure(app, nullptr, warmup, seconds);
  const Figure pausedPage = measure(app, new LyricsPage, warmup, seconds);
  const Figure pausedPanel = measure(app, openPanel(), warmup, seconds);
  const Figure pausedBar = measure(app, topBar(), warmup, seconds);
  play_service::disposePlayer();

  std::printf("baseline, player playing (ao=null), empty 1124x760 window: %.2f %% of one core over %d s\n", baseline.cpu,
              seconds);
  std::printf("baseline, player paused, empty window: %.2f %% of one core\n", pausedBaseline.cpu);
  bool ok = report("lyric page, word-timed lyric playing", page, baseline, 5.0);
  ok = report("now-playing panel open, playing", panel, baseline, 3.0) && ok;
  std::printf("  the empty window with one 32 x 18 box repainted 24 times a second (the indicator's least): %.2f %% of one "
              "core (information)\n",
              motion.cpu);
  std::printf("top-bar line alone, word-timed lyric playing: %.2f %% of one core; baseline %.2f %%; ratio %.2f (no target)\n",
              bar.cpu, baseline.cpu, baseline.cpu > 0 ? bar.cpu / baseline.cpu : 0.0);
  std::printf("  painted: %s\n", qPrintable(bar.paints));
  ok = report("lyric page, paused", pausedPage, pausedBaseline, 0.5) && ok;
  ok = report("now-playing panel open, paused", pausedPanel, pausedBaseline, 0.5) && ok;
  ok = report("top-bar line, paused", pausedBar, pausedBaseline, 0.5) && ok;
  return ok ? 0 : 1;
}
