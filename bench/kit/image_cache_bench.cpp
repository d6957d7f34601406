// Loads many distinct covers through the image cache and reports the time
// taken and the memory the cache holds afterwards.
//
//   image_cache_bench [count=2000] [side=300]

#include "kit/control_kit/image_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

// Writes the JPEG files before the timer starts, requests every load at once, then pumps events
// until the last future finishes. Encoding is therefore left out of the time, and the exit status
// depends on the memory limit alone, not on speed.
int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin when constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 300;
  QTemporaryDir dir;
  for (int i = 0; i < count; ++i) {
    QImage img(side, side, QImage::Format_RGB32);
    // Hues repeat after 360 files, so covers 0 and 360 look alike but still have different paths.
    img.fill(QColor::fromHsv(i % 360, 150, 200));
    img.save(dir.filePath(QStringLiteral("%1.jpg").arg(i)), "JPG");
  }
  auto& cache = ImageCache::instance();
  QElapsedTimer t;
  t.start();
  QList<QFuture<QImage>> futures;
  for (int i = 0; i < count; ++i)
    futures.append(cache.load(dir.filePath(QStringLiteral("%1.jpg").arg(i)), {}, QSize(side, side)));
  // Waiting in request order still ends with the slowest load, since futures already finished are
  // passed straight over.
  for (auto& f : futures)
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QTextStream(stdout) << count << " covers of " << side << " px in " << t.elapsed() << " ms; cache holds "
                      << cache.count() << " pictures, " << cache.memoryBytes() / 1024 << " KiB of "
                      << cache.memoryLimit() / 1024 << " KiB\n";
  return cache.memoryBytes() <= cache.memoryLimit() ? 0 : 1;
}
