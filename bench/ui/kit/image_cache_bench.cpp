// Loads many distinct covers through the image cache and reports the time
// taken, against the same run's plain decode of the same files (QImageReader
// on Qt's global thread pool, scaled to the same size, each image dropped
// once decoded, as the cache drops what does not fit),
// and the memory the cache holds afterwards. Targets: within 1.5 x of the
// plain decode; the cache within its memory limit.
//
//   image_cache_bench [count=2000] [side=300]

#include "ui/kit/control_kit/image_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 300;
  QTemporaryDir dir;
  for (int i = 0; i < count; ++i) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i % 360, 150, 200));
    img.save(dir.filePath(QStringLiteral("%1.jpg").arg(i)), "JPG");
  }
  QElapsedTimer t;
  t.start();
  {
    QList<QFuture<qsizetype>> plain;
    for (int i = 0; i < count; ++i) {
      const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(i));
      plain.append(QtConcurrent::run([path, side] {
        QImageReader reader(path);
        reader.setScaledSize(QSize(side, side));
        return reader.read().sizeInBytes();
      }));
    }
    for (auto& f : plain) f.waitForFinished();
  }
  const qint64 plainMs = t.elapsed();

  auto& cache = ImageCache::instance();
  t.restart();
  QList<QFuture<QImage>> futures;
  for (int i = 0; i < count; ++i)
    futures.append(cache.load(dir.filePath(QStringLiteral("%1.jpg").arg(i)), {}, QSize(side, side)));
  for (auto& f : futures)
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const qint64 ms = t.elapsed();
  const double ratio = plainMs > 0 ? double(ms) / double(plainMs) : 0;
  const bool held = cache.memoryBytes() <= cache.memoryLimit();
  QTextStream(stdout) << count << " covers of " << side << " px in " << ms << " ms  baseline plain decode " << plainMs
                      << " ms  ratio " << QString::number(ratio, 'f', 2) << "  target <= 1.50  "
                      << (ratio <= 1.5 ? "met" : "MISSED") << "\n"
                      << "cache holds " << cache.count() << " pictures, " << cache.memoryBytes() / 1024
                      << " KiB  limit " << cache.memoryLimit() / 1024 << " KiB  " << (held ? "met" : "MISSED") << "\n";
  return ratio <= 1.5 && held ? 0 : 1;
}
