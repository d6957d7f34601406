#include "ui/kit/material/paint.h"

#include "ui/kit/theme.h"

#include <QPainter>
#include <QWidget>

#include <QImage>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit {

QPainterPath shapePath(const QRectF& rect, std::optional<double> radius) {
  QPainterPath path;
  const double r = radius ? std::min({*radius, rect.width() / 2, rect.height() / 2})
                          : std::min(rect.width(), rect.height()) / 2;
  if (r <= 0) path.addRect(rect);
  else path.addRoundedRect(rect, r, r);
  return path;
}

namespace {

constexpr int kShadowSteps = 4;

double stepSpread(double elevation, int step) { return elevation * step / kShadowSteps; }
double stepOpacity(int step) { return 0.05 + 0.02 * (kShadowSteps - step); }

QPainterPath outline(const QPainterPath& shape, double spread) {
  QPainterPathStroker stroker;
  stroker.setWidth(spread * 2);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(shape);
}

// With the shape grown as a path: for painters that scale unevenly or turn.
void paintShadowAsPaths(QPainter& p, const QPainterPath& shape, double elevation, const QColor& shadow) {
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = kShadowSteps; i >= 1; --i) {
    const QPainterPath grown = shape.united(outline(shape, stepSpread(elevation, i))).translated(0, elevation * 0.5);
    p.setBrush(withOpacity(shadow, stepOpacity(i)));
    p.drawPath(grown);
  }
  p.restore();
}

// The shadow in device pixels, for a shape given in device pixels relative to
// the image's corner. Each step's cover is the shape with its outline, drawn
// opaque into a mask so that where the two overlap nothing counts twice; the
// steps are then laid on one another at their opacities pixel by pixel, in
// floating point (8-bit opacities of 5 % to 11 % are off by up to a tenth).
QImage drawShadow(const QPainterPath& shape, QSize pixels, double elevation, const QColor& shadow) {
  const QPainterPath lowered = shape.translated(0, elevation * 0.5);
  QImage masks[kShadowSteps];
  for (int i = kShadowSteps; i >= 1; --i) {
    QImage& mask = masks[i - 1];
    mask = QImage(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing);
    m.setPen(Qt::NoPen);
    m.setBrush(Qt::black);
    m.drawPath(lowered);
    m.drawPath(outline(lowered, stepSpread(elevation, i)));
  }
  // For each step and mask value, how much of what lies below shows through.
  float through[kShadowSteps][256];
  for (int i = 1; i <= kShadowSteps; ++i) {
    const double opacity = shadow.alphaF() * stepOpacity(i) / 255.0;
    for (int m = 0; m < 256; ++m) through[i - 1][m] = static_cast<float>(1 - opacity * m);
  }
  const auto pixel = [&shadow](float shows) {
    const int alpha = static_cast<int>(std::lround((1 - shows) * 255));
    return qPremultiply(qRgba(shadow.red(), shadow.green(), shadow.blue(), alpha));
  };
  // Under the surface every step covers fully: one value for all of it.
  float underSurface = 1;
  for (const auto& step : through) underSurface *= step[255];
  const QRgb covered = pixel(underSurface);
  QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pixels.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
    const uchar* cover[kShadowSteps];
    for (int i = 0; i < kShadowSteps; ++i) cover[i] = masks[i].constScanLine(y);
    for (int x = 0; x < pixels.width(); ++x) {
      // The smallest step lies inside the others: fully covered there, all are.
      if (cover[0][x] == 255) {
        out[x] = covered;
        continue;
      }
      // The widest lies around the others: beyond it, nothing.
      if (cover[kShadowSteps - 1][x] == 0) {
        out[x] = 0;
        continue;
      }
      float shows = 1;
      for (int i = 0; i < kShadowSteps; ++i) shows *= through[i][cover[i][x]];
      out[x] = pixel(shows);
    }
  }
  return layer;
}

// Shadows drawn lately, by shape (relative to their image), elevation and
// colour, all in device pixels: a surface repainted at rest, or many of one
// size, draw theirs once. Kept under a byte budget, the oldest dropped first.
struct CachedShadow {
  QPainterPath shape;
  double elevation = 0;
  QRgb colour = 0;
  QImage image;
};

QImage cachedShadow(const QPainterPath& shape, QSize pixels, double elevation, const QColor& shadow) {
  constexpr qsizetype kBudget = 4 << 20;
  thread_local std::vector<CachedShadow> cache;  // most recent last
  const QRgb colour = shadow.rgba();
  for (auto it = cache.rbegin(); it != cache.rend(); ++it) {
    if (it->elevation == elevation && it->colour == colour && it->image.size() == pixels && it->shape == shape) {
      std::rotate(it.base() - 1, it.base(), cache.end());
      return cache.back().image;
    }
  }
  QImage image = drawShadow(shape, pixels, elevation, shadow);
  cache.push_back({shape, elevation, colour, image});
  qsizetype bytes = 0;
  for (const auto& c : cache) bytes += c.image.sizeInBytes();
  while (bytes > kBudget && cache.size() > 1) {
    bytes -= cache.front().image.sizeInBytes();
    cache.erase(cache.begin());
  }
  return image;
}

}  // namespace

void paintShadow(QPainter& p, const QPainterPath& shape, double elevation, const QColor& shadow) {
  if (elevation <= 0 || shape.isEmpty()) return;
  // A few widening, fading copies of the shape below it stand in for a blur.
  const QTransform device = p.deviceTransform();
  if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
    paintShadowAsPaths(p, shape, elevation, shadow);
    return;
  }
  const double ratio = device.m11();
  // Where the shadow can reach, on whole device pixels.
  const QRectF reach = device.mapRect(
      shape.boundingRect().adjusted(-elevation, -elevation * 0.5, elevation, elevation * 1.5));
  const QPointF corner(std::floor(reach.left()), std::floor(reach.top()));
  const QSize pixels(static_cast<int>(std::ceil(reach.right() - corner.x())),
                     static_cast<int>(std::ceil(reach.bottom() - corner.y())));
  if (pixels.isEmpty()) return;
  const QPainterPath inImage = (device * QTransform::fromTranslate(-corner.x(), -corner.y())).map(shape);
  QImage image = cachedShadow(inImage, pixels, elevation * ratio, shadow);
  image.setDevicePixelRatio(ratio);
  p.drawImage(device.inverted().map(corner), image);
}

QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(std::clamp(c.alphaF() * opacity, 0.0, 1.0));
  return c;
}

namespace {
double relativeLuminance(const QColor& c) {
  auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mostLegible(const QList<QColor>& candidates, const QList<QColor>& backdrop) {
  QColor best;
  double bestWorst = -1;
  for (const QColor& c : candidates) {
    double worst = 21;
    for (const QColor& b : backdrop) worst = std::min(worst, contrastRatio(c, b));
    if (worst > bestWorst) {
      bestWorst = worst;
      best = c;
    }
  }
  return best;
}

QColor meanColor(const QImage& image) {
  if (image.isNull()) return Qt::black;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  double r = 0, g = 0, b = 0;
  const qint64 n = qint64(argb.width()) * argb.height();
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      r += qRed(line[x]);
      g += qGreen(line[x]);
      b += qBlue(line[x]);
    }
  }
  return QColor(int(r / n), int(g / n), int(b / n));
}

QColor tinted(const QColor& surface, const QColor& tint, double elevation) {
  // The Material 3 surface-tint opacities at elevations 0, 1, 3, 6, 8, 12.
  double a = 0;
  if (elevation >= 12) a = 0.14;
  else if (elevation >= 8) a = 0.12;
  else if (elevation >= 6) a = 0.11;
  else if (elevation >= 3) a = 0.08;
  else if (elevation >= 1) a = 0.05;
  auto mix = [a](int s, int t) { return int(std::lround(s + (t - s) * a)); };
  return QColor(mix(surface.red(), tint.red()), mix(surface.green(), tint.green()), mix(surface.blue(), tint.blue()),
                surface.alpha());
}

void followTheme(QWidget* w) {
  QObject::connect(&Theme::instance(), &Theme::changed, w, [w] { w->update(); });
}

}  // namespace kit
