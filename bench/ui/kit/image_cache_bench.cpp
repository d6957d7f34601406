// Loads many distinct covers through the image cache and reports the time
// taken, against the same run's plain decode of the same files (QImageReader
// on Qt's global thread pool, scaled to the same size), and the memory the
// cache holds afterwards. Both sides drop each picture once it is decoded,
// as a view does when the cover has scrolled away: the cache keeps what fits
// its bound, the plain decode nothing. The covers have detail (see
// support/bench_covers.h), so each file is tens of kilobytes. The two take
// turns over three rounds (the cache emptied before each of its rounds) and
// the medians are compared. Targets: within 1.5 x of the plain decode; the
// cache within its memory limit.
//
//   image_cache_bench [count=2000] [side=300]

#include "ui/kit/control_kit/image_cache.h"
#include "support/bench_covers.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

double plainDecode(const QStringList& files, int side) {
  QElapsedTimer t;
  t.start();
  QList<QFuture<qsizetype>> plain;
  for (const QString& path : files) {
    plain.append(QtConcurrent::run([path, side] {
      QImageReader reader(path);
      reader.setScaledSize(QSize(side, side));
      return reader.read().sizeInBytes();  // the picture is dropped here
    }));
  }
  for (auto& f : plain) f.waitForFinished();
  return t.nsecsElapsed() / 1e6;
}

double cacheLoads(const QStringList& files, int side) {
  auto& cache = ImageCache::instance();
  QElapsedTimer t;
  t.start();
  QList<QFuture<QImage>> futures;
  for (const QString& path : files) futures.append(cache.load(path, {}, QSize(side, side)));
  qsizetype open = futures.size();
  auto drop = [&] {
    for (auto& f : futures) {
      if (!f.isValid() || !f.isFinished()) continue;
      f = QFuture<QImage>();  // the picture is dropped here (the cache keeps its own copy if it fits)
      --open;
    }
  };
  drop();
  // The thread sleeps until the next picture is handed over, as a UI thread
  // does in its event loop (polling would take a core from the decoders).
  while (open > 0) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    drop();
  }
  return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 300;
  QTemporaryDir dir;
  QStringList files;
  qint64 bytes = 0;
  for (int i = 0; i < count; ++i) {
    files << dir.filePath(QStringLiteral("%1.jpg").arg(i));
    bench::saveCover(i, side, files.last());
    bytes += QFileInfo(files.last()).size();
  }
  auto& cache = ImageCache::instance();
  std::vector<double> ours, plain;
  for (int round = 0; round < 3; ++round) {
    plain.push_back(plainDecode(files, side));
    cache.clear();
    ours.push_back(cacheLoads(files, side));
  }
  const double ms = median(ours);
  const double plainMs = median(plain);
  const double ratio = plainMs > 0 ? ms / plainMs : 0;
  const bool held = cache.memoryBytes() <= cache.memoryLimit();
  QTextStream(stdout) << count << " covers of " << side << " px (" << bytes / count / 1024 << " KiB each) in "
                      << QString::number(ms, 'f', 1) << " ms  baseline plain decode " << QString::number(plainMs, 'f', 1)
                      << " ms  ratio " << QString::number(ratio, 'f', 2) << "  target <= 1.50  "
                      << bench::verdict(ratio <= 1.5) << "\n"
                      << "cache holds " << cache.count() << " pictures, " << cache.memoryBytes() / 1024
                      << " KiB  limit " << cache.memoryLimit() / 1024 << " KiB  " << bench::verdict(held) << "\n";
  return bench::exitStatus();
}
