/*
 * Paints a widget tree into a device that holds no pixels and keeps the text drawn, so a caller
 * can learn which strings appear, where, and within what clip. The painter sends its calls to the
 * engine inside the device, which drops shapes and images and turns text items into entries with a
 * box and a room, both in device coordinates. Those entries can then be tested for sideways cuts.
 * Splitting a string into its Chinese runs is a separate step that needs no painting.
 */
#include "tools/tour/visible_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <algorithm>

namespace tour::visible_text {

namespace {

// Works on single UTF-16 units, so characters stored as surrogate pairs don't count. Ideographic
// punctuation and full-width forms do, which keeps "晴天，" in one run.
bool isChinese(QChar c) {
  const ushort u = c.unicode();
  return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F) ||
         (u >= 0xFF00 && u <= 0xFFEF);
}

// Keeps the text items it is handed; every other drawing is dropped.
class Recorder final : public QPaintEngine {
 public:
  // With all features claimed, QPainter doesn't emulate transforms, so items arrive in local
  // coordinates and the engine has to map them itself.
  Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawEllipse(const QRect&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}

  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    const QString text = item.text();
    if (text.trimmed().isEmpty()) return;
    // A wrapped line's trailing space counts in its width but shows nothing.
    qsizetype drawn = text.size();
    while (drawn > 0 && text.at(drawn - 1).isSpace()) --drawn;
    const double blank = QFontMetricsF(item.font()).horizontalAdvance(text.mid(drawn));
    // The given point lies on the baseline: with y 20, ascent 12 and descent 4, the box runs from
    // 8 to 24.
    const QRectF local(at.x(), at.y() - item.ascent(), std::max(0.0, item.width() - blank),
                       item.ascent() + item.descent());
    const QRectF box = transform_.mapRect(local);
    // With no system clip the room equals the box, so such an item never counts as cut.
    const QRectF room = systemClip().isEmpty() ? box : QRectF(systemClip().boundingRect());
    if (!room.intersects(box)) return;
    shown.append({text, box, room});
  }

  QList<Shown> shown;

 private:
  QTransform transform_;
};

class Device final : public QPaintDevice {
 public:
  explicit Device(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  // Mutable because paintEngine() is const but must return a writable engine.
  mutable Recorder engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      // Matches the 96 dpi below: 960 pixels give 254 mm.
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QSize size_;
};

}  // namespace

// Only left and right count. With the room ending at 100, a box ending at 101 passes and one at
// 102 is cut.
bool Shown::cutAcross() const {
  constexpr double kSlack = 1.5;  // antialiased edges and rounding
  return box.left() < room.left() - kSlack || box.right() > room.right() + kSlack;
}

QList<Shown> of(QWidget& window) {
  Device device(window.size());
  window.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  return device.engine.shown;
}

QStringList chineseRuns(const QString& text) {
  QStringList runs;
  QString run;
  for (QChar c : text) {
    if (isChinese(c)) {
      run += c;
    } else if (!run.isEmpty()) {
      runs << run;
      run.clear();
    }
  }
  // Text that ends in Chinese has no later character to close its run: "Re晴天 7里" gets "里" here.
  if (!run.isEmpty()) runs << run;
  return runs;
}

}  // namespace tour::visible_text
