// CPU of the lyric screens while a word-timed lyric plays (ao=null), under a
// private Xvfb: the process's user + system time per wall second.
//
//   build/release/bench_lyric_screens [--seconds=60] [--warmup=5] [--part=1..4]
//
// Three runs of the same length, one after the other, each in a 1124 x 760
// window: the baseline (the same player playing, an empty window), the lyric
// page, and the top-bar line alone. Prints each and its ratio to the
// baseline. Target: the lyric page <= 5 % of one core on average. Needs Xvfb
// and ffmpeg; everything it writes lives in a temporary folder.

#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"
#include "foundation/storage.h"
#include "ui/screens/lyric/lyric_view.h"
#include "ui/screens/lyric/lyrics_widget.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"
#include "ui/screens/lyric/lyric_page.h"
#include "playback/play_service.h"
#include "support/xvfb.h"
#include "support/bench_cpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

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

// Shows `content` (or nothing) in a 1124 x 760 window and measures the CPU
// share over `seconds` after `warmup` seconds.
double measure(QWidget* content, int warmup, int seconds) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
  window.resize(1124, 760);
  window.show();
  spin(warmup * 1000);
  const double cpu0 = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  spin(seconds * 1000);
  return (processCpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = option(argc, argv, "seconds", 60);
  const int warmup = option(argc, argv, "warmup", 5);
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) {
    std::fprintf(stderr, "bench_lyric_screens: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    return 2;
  }
  qputenv("DISPLAY", x->display().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  sAnimateSpeed().set(2);
  Typography::init();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::dark), false);
  lumo::playWidthProvider().set(300);

  const int total = 3 * (warmup + seconds) + 10;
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
  play_service::player().setSource(file);
  spin(1000);

  if (const int part = option(argc, argv, "part", 0)) {
    // For a profiler: the page (1) or one of its parts alone: the list (2),
    // the background (3), the controls (4).
    QWidget* w = part == 1 ? static_cast<QWidget*>(new LyricsPage)
                 : part == 2 ? static_cast<QWidget*>(new LyricView)
                 : part == 3 ? static_cast<QWidget*>(new MeshBackground(lyric_page::getColors()))
                             : static_cast<QWidget*>(new LyricOpWidget);
    std::printf("part %d: %.2f %% of one core\n", part, measure(w, warmup, seconds));
    return 0;
  }
  const double baseline = measure(nullptr, warmup, seconds);
  const double page = measure(new LyricsPage, warmup, seconds);
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->addWidget(new LyricsWidget, 1, Qt::AlignTop);
  const double topBar = measure(bar, warmup, seconds);
  play_service::disposePlayer();

  const bool pageOk = page <= 5.0;
  std::printf("baseline, player only (ao=null), empty 1124x760 window: %.2f %% of one core over %d s\n", baseline,
              seconds);
  std::printf("lyric page, word-timed lyric playing: %.2f %% of one core (%.1fx baseline) (target <= 5 %%) %s\n", page,
              baseline > 0 ? page / baseline : 0.0, pageOk ? "PASS" : "FAIL");
  std::printf("top-bar line alone, word-timed lyric playing: %.2f %% of one core (%.1fx baseline)\n", topBar,
              baseline > 0 ? topBar / baseline : 0.0);
  return pageOk ? 0 : 1;
}
