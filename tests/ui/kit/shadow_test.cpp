// A surface's shadow: a few widening, fading copies of its shape, each the
// shape grown by its spread. Drawn through images, it must match the plain
// geometric drawing (each copy as one grown path) wherever the painter
// stands: whole and half pixels, a 2x screen, a second drawing of the same
// shape (served from memory), and a new colour for the same shape.

#include "ui/kit/material/paint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The plain drawing, copy by copy.
void referenceShadow(QPainter& p, const QPainterPath& shape, double elevation, const QColor& shadow) {
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = 4; i >= 1; --i) {
    QPainterPathStroker stroker;
    stroker.setWidth(elevation * i / 4 * 2);
    stroker.setJoinStyle(Qt::RoundJoin);
    p.setBrush(kit::withOpacity(shadow, 0.05 + 0.02 * (4 - i)));
    p.drawPath(shape.united(stroker.createStroke(shape)).translated(0, elevation * 0.5));
  }
  p.restore();
}

// Drawn on white paper in 16 bits a channel, so that the reference's four
// faint copies are not each rounded to 8 bits.
QImage draw(const std::function<void(QPainter&)>& paint, qreal ratio, QPointF offset) {
  QImage image(QSize(160, 120) * ratio, QImage::Format_RGBA64_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(offset);
  paint(p);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// How far two drawings on white paper are apart: the largest difference of
// any channel of any pixel, and the differences of all pixels summed against
// the reference's whole shading (how much darker than the paper it is).
struct Apart {
  int largest = 0;
  double share = 0;
};

Apart apart(const QImage& drawn, const QImage& reference) {
  Apart a;
  double differences = 0, shading = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb d = drawn.pixel(x, y), r = reference.pixel(x, y);
      const int dc[] = {qRed(d), qGreen(d), qBlue(d)}, rc[] = {qRed(r), qGreen(r), qBlue(r)};
      for (int c = 0; c < 3; ++c) {
        const int difference = std::abs(dc[c] - rc[c]);
        a.largest = std::max(a.largest, difference);
        differences += difference;
        shading += 255 - rc[c];
      }
    }
  a.share = shading > 0 ? differences / shading : 1;
  return a;
}

// The two drawings are the same shadow: the path clipper of the reference
// flattens curves, so an edge pixel may differ a little; nothing more.
void expectSameShadow(const QImage& drawn, const QImage& reference, const std::string& what) {
  const Apart a = apart(drawn, reference);
  EXPECT_LE(a.largest, 16) << what;
  EXPECT_LE(a.share, 0.02) << what;
}

// Darker than the paper somewhere: a shadow was drawn at all.
bool shaded(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qRed(image.pixel(x, y)) < 250) return true;
  return false;
}

TEST(Shadow, MatchesTheGrownPathsWhereverThePainterStands) {
  QPainterPath notch;  // a shape of its own, with a corner cut in
  notch.moveTo(10, 10);
  notch.lineTo(90, 10);
  notch.lineTo(90, 50);
  notch.quadTo(60, 50, 50, 70);
  notch.lineTo(10, 70);
  notch.closeSubpath();
  const struct {
    const char* what;
    QPainterPath shape;
    double elevation;
    qreal ratio;
    QPointF offset;
  } cases[] = {
      {"button", kit::shapePath(QRectF(20, 20, 100, 40), 20), 1, 1, {0, 0}},
      {"card at half pixels", kit::shapePath(QRectF(20.5, 15.5, 110, 80), 12), 3, 1, {0.5, 0.25}},
      {"menu on a 2x screen", kit::shapePath(QRectF(15, 15, 120, 70), 4), 8, 2, {3, 2}},
      {"own shape", notch, 6, 1, {7, 5}},
  };
  for (const auto& c : cases) {
    for (const QColor& colour : {QColor(0, 0, 0), QColor(40, 60, 200, 200)}) {
      const QImage expected = draw([&](QPainter& p) { referenceShadow(p, c.shape, c.elevation, colour); },
                                   c.ratio, c.offset);
      for (int round = 0; round < 2; ++round) {  // the second comes from memory
        const QImage drawn = draw([&](QPainter& p) { kit::paintShadow(p, c.shape, c.elevation, colour); },
                                  c.ratio, c.offset);
        ASSERT_TRUE(shaded(drawn)) << c.what;
        expectSameShadow(drawn, expected,
                         std::string(c.what) + ", colour " + colour.name(QColor::HexArgb).toStdString() + ", round " +
                             std::to_string(round));
      }
    }
  }
}

TEST(Shadow, ATurnedPainterStillDrawsIt) {
  const QPainterPath shape = kit::shapePath(QRectF(40, 30, 80, 40), 8);
  const auto turned = [&](const std::function<void(QPainter&)>& paint) {
    return draw([&](QPainter& p) {
      p.translate(80, 60);
      p.rotate(20);
      p.translate(-80, -60);
      paint(p);
    }, 1, {});
  };
  const QImage drawn = turned([&](QPainter& p) { kit::paintShadow(p, shape, 4, Qt::black); });
  const QImage expected = turned([&](QPainter& p) { referenceShadow(p, shape, 4, Qt::black); });
  ASSERT_TRUE(shaded(drawn));
  expectSameShadow(drawn, expected, "turned");
}

}  // namespace
