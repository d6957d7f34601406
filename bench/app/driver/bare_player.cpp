// The bare player the screen benchmarks set the program against: a Qt event
// loop and one libmpv handle with the player's options (null outputs)
// playing a file, its events drained on the UI thread whenever libmpv wakes
// it, as a player's event loop does; nothing else.
//
//   lumo-bench-bare-player FILE WARMUP_MS SECONDS
//
// Prints the marks of the driven program (bench_driver.h): "from" after the
// warm-up, "to" SECONDS later; then quits.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <mpv/client.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

QElapsedTimer sinceStart;

void mark(const char* name) {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  long rss = -1;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').value(0).toLong();
  std::printf("bench-mark %s wall=%.1f cpu=%.4f rss=%ld\n", name, sinceStart.nsecsElapsed() / 1e6,
              double(ts.tv_sec) + double(ts.tv_nsec) / 1e9, rss);
  std::fflush(stdout);
}

std::atomic<bool> wakePending{false};
mpv_handle* engine = nullptr;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE WARMUP_MS SECONDS\n", argv[0]);
    return 2;
  }
  sinceStart.start();
  const int warmupMs = QByteArray(argv[2]).toInt();
  const int seconds = QByteArray(argv[3]).toInt();
  mpv_handle* mpv = engine = mpv_create();
  for (const auto& [name, value] :
       {std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"terminal", "no"}, {"idle", "yes"},
        {"keep-open", "yes"}, {"keep-open-pause", "no"}, {"vid", "no"}, {"vo", "null"}, {"audio-display", "no"},
        {"hr-seek", "yes"}, {"audio-pitch-correction", "yes"}, {"ao", "null"}})
    mpv_set_option_string(mpv, name, value);
  if (mpv_initialize(mpv) < 0) return 2;
  mpv_observe_property(mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
  mpv_observe_property(mpv, 2, "duration", MPV_FORMAT_DOUBLE);
  mpv_observe_property(mpv, 3, "pause", MPV_FORMAT_FLAG);
  QObject drain;
  mpv_set_wakeup_callback(
      mpv,
      [](void* context) {
        if (wakePending.exchange(true)) return;
        QMetaObject::invokeMethod(
            static_cast<QObject*>(context),
            [] {
              wakePending = false;
              while (mpv_wait_event(engine, 0)->event_id != MPV_EVENT_NONE) {
              }
            },
            Qt::QueuedConnection);
      },
      &drain);
  const QByteArray file = QFile::encodeName(QString::fromLocal8Bit(argv[1]));
  const char* load[] = {"loadfile", file.constData(), nullptr};
  mpv_command(mpv, load);
  QTimer::singleShot(warmupMs, &app, [] { mark("from"); });
  QTimer::singleShot(warmupMs + seconds * 1000, &app, [&app] {
    mark("to");
    app.quit();
  });
  const int code = app.exec();
  mpv_set_wakeup_callback(mpv, nullptr, nullptr);
  mpv_terminate_destroy(mpv);
  return code;
}
