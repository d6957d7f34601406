// Scan benchmark: a full scan of a folder into a fresh database, then an
// unchanged rescan, in one process. Reports the time from process start to
// the end of the full scan (the number that matters at a first start), files
// per second for both scans, and the peak resident memory.
//
//   lumo-scan-bench <music folder>
//
// Make a library first with bench/scan/make_library.

#include "common/utils/log.h"
#include "common/utils/storage.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"
#include "services/audio_service.h"
#include "services/database_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Seconds since this process started, from the kernel's start time.
double secondsSinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile uptime(QStringLiteral("/proc/uptime"));
  if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
  const QByteArray s = stat.readAll();
  // Fields after the command name (which may hold blanks) start after ")".
  const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
  const double startTicks = fields.value(19).toDouble();  // field 22 overall
  const double up = uptime.readAll().split(' ').value(0).toDouble();
  return up - startTicks / double(sysconf(_SC_CLK_TCK));
}

long peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

QCoro::Task<int> run(QString music) {
  QTemporaryDir home;
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(home.path()));
  Shared::init(home.path() + QStringLiteral("/settings.ini"));
  sImagePath().set(home.path() + QStringLiteral("/covers"));
  sLyricPath().set(home.path() + QStringLiteral("/lyrics"));

  QElapsedTimer timer;
  timer.start();
  co_await audio_service::scanAudios(music);
  const double full = timer.nsecsElapsed() / 1e9;
  const double sinceStart = secondsSinceProcessStart();
  const auto rows = co_await Database::instance().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM audios"), {});
  const qint64 count = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toLongLong();

  timer.restart();
  co_await audio_service::scanAudios(music);
  const double rescan = timer.nsecsElapsed() / 1e9;

  std::printf("tracks stored:          %lld\n", static_cast<long long>(count));
  std::printf("full scan:              %.3f s (%.0f files/s)\n", full, count / full);
  std::printf("  from process start:   %.3f s\n", sinceStart);
  std::printf("unchanged rescan:       %.3f s (%.0f files/s)\n", rescan, count / rescan);
  std::printf("peak RSS:               %ld MB\n", peakRssMb());
  co_await Database::instance().close();
  co_return count > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <music folder>\n", argv[0]);
    return 2;
  }
  Log::setSink([](Log::Level level, const QString& text) {
    if (level == Log::Level::error) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  return QCoro::waitFor(run(QString::fromLocal8Bit(argv[1])));
}
