/*
 * Draws named SVG icons as square images in one colour and keeps the results for later calls. The
 * store has no lock, so `render` belongs on one thread.
 */
#include "ui/kit/control_kit/icons.h"

#include "ui/kit/control_kit/assets.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace icons {

QString resourcePath(const IconData& icon) {
  assets::ensureRegistered(); return QStringLiteral(":/assets/icons/%1.svg").arg(icon); }

bool exists(const IconData& icon) { return QFile::exists(resourcePath(icon)); }

QImage render(const IconData& icon, double size, const QColor& color, double dpr) {
  // Device pixels, at least 1: size 24 at ratio 1.25 gives 30.
  const int px = std::max(1, int(std::lround(size * dpr)));
  const QString key = QStringLiteral("%1|%2|%3").arg(icon).arg(px).arg(color.rgba());
  // Icons are few and small; keep every drawn variant.
  static QHash<QString, QImage> drawn;
  if (auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QSvgRenderer renderer(resourcePath(icon));
  // An unreadable icon stays fully transparent, and is kept like the others.
  if (renderer.isValid()) {
    QPainter p(&img);
    renderer.render(&p);
    // Replaces the SVG's colours but keeps its alpha, scaled by that of `color`.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), color);
  }
  img.setDevicePixelRatio(dpr);
  if (drawn.size() > 512) drawn.clear();
  drawn.insert(key, img);
  return img;
}

}  // namespace icons
