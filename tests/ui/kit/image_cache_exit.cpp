// Ends the application while a cover's hand-over still waits in the event
// queue: a cover is loaded for a continuation that lives as long as the
// cache (as a track tile's does), its decode finishes on a worker while the
// event loop never runs, and main returns. Exits 0 once the application's
// end has gone through.

#include "foundation/future_ops.h"
#include "ui/kit/control_kit/image_cache.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  {
    QGuiApplication app(argc, argv);
    const QString path = dir.filePath(QStringLiteral("cover.png"));
    QImage cover(32, 32, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    if (!cover.save(path)) return 2;
    ImageCache& cache = ImageCache::instance();
    lumo::continueOn(&cache, cache.load(path, {}, QSize(32, 32)), [](const QImage&) {});
    QThread::msleep(500);  // the decode ends; its hand-over is queued, never run
  }
  return 0;
}
