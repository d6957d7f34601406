#pragma once

// Covers as real ones are: pictures with detail (a gradient under grain), so
// each JPEG is tens of kilobytes and every file decodes bytes of its own,
// not a flat colour that compresses to almost nothing.

#include <QColor>
#include <QImage>
#include <QString>

namespace bench {

inline QImage makeCover(int n, int side) {
  QImage img(side, side, QImage::Format_RGB32);
  const QColor hue = QColor::fromHsv(n * 37 % 360, 150, 190);
  const int red = hue.red(), green = hue.green(), blue = hue.blue();
  quint32 seed = static_cast<quint32>(n) * 2654435761u + 1u;
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 27) - 16;
      const int shade = (x + y) * 64 / side - 32;
      line[x] = qRgb(qBound(0, red + shade + grain, 255), qBound(0, green - shade + grain, 255),
                     qBound(0, blue + grain, 255));
    }
  }
  return img;
}

// Writes cover `n` as a JPEG file; false when it could not.
inline bool saveCover(int n, int side, const QString& file) { return makeCover(n, side).save(file, "JPEG", 85); }

}  // namespace bench
