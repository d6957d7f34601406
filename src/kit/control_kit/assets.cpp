/*
 * Maps asset names to compiled-in resources and decodes them as images. Loading goes through the
 * same look-up as the existence test, so a name that is found there is also the one drawn.
 */
#include "kit/control_kit/assets.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

// The pictures live in a static library: register them before the first look-up.
static void initAssetResources() { Q_INIT_RESOURCE(assets); }

namespace assets {

void ensureRegistered() {
  // The static's initialiser runs once, even when threads arrive together.
  static const bool once = (initAssetResources(), true);
  Q_UNUSED(once);
}

QString resolve(const QString& name) {
  ensureRegistered();
  if (!name.startsWith(QLatin1String("assets/"))) return {};
  const QString direct = QStringLiteral(":/") + name;
  if (QFile::exists(direct)) return direct;
  const QFileInfo info(name);
  // Only the last suffix is swapped: "assets/a.b.png" looks for ":/assets/a.b.svg".
  const QString svg = QStringLiteral(":/") + info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".svg");
  if (QFile::exists(svg)) return svg;
  return {};
}

bool exists(const QString& name) { return !resolve(name).isEmpty(); }

QImage load(const QString& name, const QSize& size) {
  const QString path = resolve(name);
  if (path.isEmpty()) return {};
  if (path.endsWith(QLatin1String(".svg"))) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const QSize s = size.isEmpty() ? renderer.defaultSize() : size;
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    renderer.render(&p);
    return img;
  }
  QImageReader reader(path);
  // The proportions are kept and the size is covered, so one side may exceed it: 100x50 asked for
  // at 40x40 gives 80x40.
  if (!size.isEmpty()) reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatioByExpanding));
  return reader.read();
}

}  // namespace assets
