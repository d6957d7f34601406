/*
 * Measures and draws lyric text: plain blocks, rows of timed words, gap dots, the glow and the
 * edge fade. Text blocks and word rows work in two steps: layout() fixes fonts, breaks and boxes
 * for one width, and paint() draws from those stored results, so layout() has to come first. The
 * playback position is passed into the calls that need it and is not kept here. The glow and the
 * fade work on images, through their alpha.
 */
#include "ui/screens/lyric/lyric_line_paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lyric_tile {

bool isGapLine(const LyricLinePtr& line) {
  if (!line) return false;
  if (const auto* sync = lumo::asSync(line)) return sync->isGap();
  if (const auto* lrc = dynamic_cast<const lumo::LrcLine*>(line.get())) return lrc->blank;
  return false;
}

qint64 lineLengthMs(const LyricLinePtr& line) {
  if (const auto* sync = lumo::asSync(line)) return sync->length.count();
  if (const auto* lrc = dynamic_cast<const lumo::LrcLine*>(line.get())) return lrc->length.count();
  return 0;
}

bool showsGap(const LyricLinePtr& line) { return isGapLine(line) && lineLengthMs(line) > kGapTileMinMs; }

// A word starting at 1000 ms and lasting 400 ms gives 0.25 at 1100.
double wordFraction(const SyncLyricWord& word, qint64 positionMs) {
  const qint64 elapsed = std::max<qint64>(0, positionMs - word.start.count());
  const qint64 length = word.length.count();
  if (length <= 0) return elapsed > 0 ? 1.0 : 0.0;
  return std::min(1.0, double(elapsed) / double(length));
}

// A line without length counts as over. A 6000 ms gap gives 0.25 at 1500 ms after its start and
// 1.5 at 9000.
double gapProgress(const LyricLinePtr& line, qint64 positionMs) {
  const qint64 length = lineLengthMs(line);
  const qint64 elapsed = std::max<qint64>(0, positionMs - (line ? line->start.count() : 0));
  if (length <= 0) return 1.0;
  return double(elapsed) / double(length);
}

// The 0.05 keeps a waiting dot faintly visible. At progress 0.5 the product is 1.5: dot 0 is full,
// dot 1 stands at 0.05 + 0.95 * 0.5 = 0.525 and dot 2 at 0.05.
double dotOpacity(double progress, int k) { return 0.05 + 0.95 * std::min(1.0, std::max(0.0, 3 * progress - k)); }

void paintDots(QPainter& p, QPointF origin, double factor, double progress, const QColor& color) {
  // Centres lie 3r apart, leaving one radius between dots: x 6, 24 and 42 at factor 0. The centre
  // height stays 8, so dots grow evenly up and down.
  const double r = 6 + factor;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int k = 0; k < 3; ++k) {
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * dotOpacity(progress, k)));
    p.setBrush(c);
    p.drawEllipse(origin + QPointF((1 + 3 * k) * r, 8), r, r);
  }
  p.restore();
}

QStringList splitParts(const QString& content) { return content.split(lumo::lyricSeparator()); }

// ---------------------------------------------------------------------------

TextBlock::TextBlock(QString text, Style style) : text_(std::move(text)), style_(std::move(style)), font_(style_.font) {}

// The initial width of -1 makes the first real width lay out. A new width starts again from the
// largest font, since an earlier layout may have shrunk font_.
double TextBlock::layout(double width) {
  if (width == width_) return height_;
  width_ = width;
  lines_.clear();
  lineWidths_.clear();
  font_ = style_.font;
  const int largest = std::max(1, style_.font.pixelSize());
  if (style_.singleLine) {
    QFontMetricsF fm(font_);
    const QString shown = fm.elidedText(text_, Qt::ElideRight, std::max(0.0, width));
    lines_ << shown;
    lineWidths_ << fm.horizontalAdvance(shown);
  } else {
    // Largest size whose one line fits; the smallest size wraps.
    int size = largest;
    // From 15 the loop tries 15, 14 and 13, and 12 is taken untested, so the width is measured
    // once more below before choosing to wrap.
    for (; size > kAutoSizeMin && style_.autoSize; --size) {
      font_.setPixelSize(size);
      if (QFontMetricsF(font_).horizontalAdvance(text_) <= width) break;
    }
    if (!style_.autoSize) size = largest;
    font_.setPixelSize(size);
    QFontMetricsF fm(font_);
    if (fm.horizontalAdvance(text_) <= width) {
      lines_ << text_;
      lineWidths_ << fm.horizontalAdvance(text_);
    } else {
      QTextLayout layout(text_, font_);
      QTextOption option;
      // A single word wider than the block is broken inside.
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        lines_ << text_.mid(line.textStart(), line.textLength()).trimmed();
        lineWidths_ << line.naturalTextWidth();
      }
      layout.endLayout();
    }
  }
  // Both lists keep at least one entry, so an empty block still has one line's height and paint()
  // can index them together.
  if (lines_.isEmpty()) lines_ << QString();
  if (lineWidths_.isEmpty()) lineWidths_ << 0;
  // Prepared when first drawn: a long lyric's lines off screen never are.
  statics_.clear();
  height_ = lines_.size() * font_.pixelSize() * style_.lineHeight;
  return height_;
}

void TextBlock::paint(QPainter& p, QPointF origin) const { paint(p, origin, style_.color); }

void TextBlock::paint(QPainter& p, QPointF origin, const QColor& color) const {
  const double lh = font_.pixelSize() * style_.lineHeight;
  if (p.hasClipping() && !p.clipBoundingRect().intersects(QRectF(origin, QSizeF(width_, height_)))) return;
  // layout() empties statics_ and leaves at least one line, so differing counts mean the glyphs
  // are not prepared yet.
  if (statics_.size() != lines_.size()) {
    statics_.clear();
    for (const QString& line : lines_) {
      QStaticText text(line);
      text.setTextFormat(Qt::PlainText);
      text.setPerformanceHint(QStaticText::AggressiveCaching);
      text.prepare(QTransform(), font_);
      statics_ << text;
    }
  }
  p.setFont(font_);
  p.setPen(color);
  QFontMetricsF fm(font_);
  // The glyphs sit in the middle of their line box, as with a line height.
  const double topInLine = (lh - fm.height()) / 2;
  for (int i = 0; i < lines_.size(); ++i) {
    double x = origin.x();
    if (style_.align & Qt::AlignHCenter) x += (width_ - lineWidths_[i]) / 2;
    else if (style_.align & Qt::AlignRight) x += width_ - lineWidths_[i];
    p.drawStaticText(QPointF(x, origin.y() + i * lh + topInLine), statics_.value(i));
  }
}

// ---------------------------------------------------------------------------

WordRow::WordRow(const SyncLyricLine& line, QFont font, double lineHeight, Qt::Alignment align)
    : font_(std::move(font)), lineHeight_(lineHeight), align_(align), source_(line.words()) {}

// Flows words greedily and shifts a line for alignment once it is complete. With a width of 100
// and words of 60, 30 and 25, the third would reach 115 and wraps; centred, the first line then
// moves right by 5 and the second by 37.5.
double WordRow::layout(double width) {
  if (width == width_) return height_;
  width_ = width;
  words_.clear();
  QFontMetricsF fm(font_);
  const double lh = std::max(fm.height(), font_.pixelSize() * lineHeight_);
  double x = 0, y = 0;
  int lineStart = 0;
  // Takes x as the finished line's width, so it must run before x is reset.
  auto finishLine = [&](int end) {
    // Centre or right-align the words of one line.
    double shift = 0;
    if (align_ & Qt::AlignHCenter) shift = (width - x) / 2;
    else if (align_ & Qt::AlignRight) shift = width - x;
    for (int i = lineStart; i < end; ++i) words_[i].rect.translate(shift, 0);
  };
  for (const auto& w : source_) {
    const double advance = fm.horizontalAdvance(w.content);
    // The test x > 0 lets a word wider than the row stay on the line it starts, where it sticks
    // out, instead of leaving an empty line before it.
    if (x > 0 && x + advance > width) {
      finishLine(static_cast<int>(words_.size()));
      lineStart = static_cast<int>(words_.size());
      x = 0;
      y += lh;
    }
    QStaticText text(w.content);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font_);
    words_.append({w, QRectF(x, y, advance, lh), text});
    x += advance;
  }
  finishLine(static_cast<int>(words_.size()));
  height_ = words_.isEmpty() ? 0 : y + lh;
  return height_;
}

// Draws a partly sung word twice, through two clips that meet at the lit edge, so full and faint
// glyphs do not overlap. The clips intersect the painter's own, which keeps the drawing inside the
// area being repainted.
void WordRow::paint(QPainter& p, QPointF origin, qint64 positionMs, const QColor& full) const {
  QColor faint = full;
  faint.setAlphaF(float(full.alphaF() * 0.1));
  p.setFont(font_);
  QFontMetricsF fm(font_);
  const QRectF clip = p.clipBoundingRect();
  const bool clipped = p.hasClipping();
  for (const auto& placed : words_) {
    const auto [r, edge] = litEdge(placed, origin, positionMs);
    if (clipped && !clip.intersects(r)) continue;
    const QPointF topLeft(r.left(), r.top() + (r.height() - fm.height()) / 2);
    const double f = wordFraction(placed.word, positionMs);
    if (f > 0) {
      p.save();
      p.setClipRect(QRectF(r.left(), r.top(), edge - r.left(), r.height()), Qt::IntersectClip);
      p.setPen(full);
      p.drawStaticText(topLeft, placed.text);
      p.restore();
    }
    if (f < 1) {
      p.save();
      p.setClipRect(QRectF(edge, r.top(), r.right() - edge, r.height()), Qt::IntersectClip);
      p.setPen(faint);
      p.drawStaticText(topLeft, placed.text);
      p.restore();
    }
  }
}

// Shared by paint() and litParts(), so both agree on the edge. A box at x 40, 80 wide, at fraction
// 0.25 is lit up to 60.
std::pair<QRectF, double> WordRow::litEdge(const Placed& placed, QPointF origin, qint64 positionMs) {
  const QRectF r = placed.rect.translated(origin);
  return {r, r.left() + r.width() * wordFraction(placed.word, positionMs)};
}

QList<QRectF> WordRow::litParts(QPointF origin, qint64 positionMs) const {
  QList<QRectF> parts;
  for (const auto& placed : words_) {
    if (wordFraction(placed.word, positionMs) <= 0) continue;
    const auto [r, edge] = litEdge(placed, origin, positionMs);
    parts << QRectF(r.left(), r.top(), edge - r.left(), r.height());
  }
  return parts;
}

// Fractions are clamped to 0 and 1, so words wholly before or after both positions compare equal
// and drop out. The result is one bounding box, empty if nothing changed, and may span unchanged
// words between changed ones.
QRectF WordRow::changedRect(qint64 fromMs, qint64 toMs) const {
  QRectF changed;
  for (const auto& placed : words_)
    if (wordFraction(placed.word, fromMs) != wordFraction(placed.word, toMs)) changed |= placed.rect;
  return changed;
}

// ---------------------------------------------------------------------------

namespace {

// One pass of a running-sum box blur over the alpha of an Alpha8 image, rows then columns.
void boxBlur(QImage& img, int radius) {
  if (radius < 1) return;
  const int w = img.width(), h = img.height();
  std::vector<int> line(std::max(w, h));
  const int span = 2 * radius + 1;
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    // The row is copied first because its pixels are overwritten while the window still needs the
    // old values.
    for (int x = 0; x < w; ++x) line[x] = row[x];
    int sum = 0;
    // Pixels outside the image count as 0, so the blur fades at the borders. With radius 1, the
    // row 0 0 90 0 0 becomes 0 30 30 30 0.
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < w) ? line[i] : 0;
    for (int x = 0; x < w; ++x) {
      row[x] = uchar(sum / span);
      const int out = x - radius, in = x + radius + 1;
      sum += (in < w ? line[in] : 0) - (out >= 0 ? line[out] : 0);
    }
  }
  const qsizetype stride = img.bytesPerLine();
  uchar* bits = img.bits();
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) line[y] = bits[y * stride + x];
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < h) ? line[i] : 0;
    for (int y = 0; y < h; ++y) {
      bits[y * stride + x] = uchar(sum / span);
      const int out = y - radius, in = y + radius + 1;
      sum += (in < h ? line[in] : 0) - (out >= 0 ? line[out] : 0);
    }
  }
}

// A Gaussian of a shadow's blur radius, as three box passes.
void gaussian(QImage& img, double blurRadius) {
  const double sigma = blurRadius * 0.57735 + 0.5;
  // Three boxes of width sqrt(4 * sigma * sigma + 1) together have the Gaussian's variance; half
  // that width serves as the radius. A blur of 10 gives sigma 6.27 and radius 6.
  const int box = std::max(1, int(std::lround(std::sqrt(4 * sigma * sigma + 1) / 2)));
  for (int i = 0; i < 3; ++i) boxBlur(img, box);
}

}  // namespace

// Draws the text once into an alpha mask and blurs a fresh copy of it for each shadow. `origin`
// has to leave room around the text, or the blur is cut at the image's border.
QImage glowImage(const TextBlock& block, QSize size, QPointF origin) {
  QImage mask(size, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::TextAntialiasing);
    block.paint(p, origin, Qt::white);
  }
  QImage glow(size, QImage::Format_ARGB32_Premultiplied);
  glow.fill(Qt::transparent);
  QPainter out(&glow);
  const struct {
    double opacity, blur;
  } shadows[] = {{0.5, 10}, {0.3, 20}, {0.1, 30}};
  for (const auto& s : shadows) {
    QImage blurred = mask.copy();
    gaussian(blurred, s.blur);
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::white);
    {
      QPainter t(&tinted);
      t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      t.drawImage(0, 0, blurred);
    }
    out.setOpacity(s.opacity);
    out.drawImage(0, 0, tinted);
  }
  return glow;
}

void applyEdgeFade(QImage& image, double top, double height) {
  if (height <= 0) return;
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  // Shifts the gradient into the image's coordinates. With `top` 20 and `height` 100 it runs from
  // -20 to 80 and is full from 10 to 50; rows past either end become transparent.
  QLinearGradient g(QPointF(0, -top), QPointF(0, height - top));
  g.setColorAt(0, QColor(0, 0, 0, 0));
  g.setColorAt(0.3, QColor(0, 0, 0, 255));
  g.setColorAt(0.7, QColor(0, 0, 0, 255));
  g.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(image.rect(), g);
}

EdgeFade::EdgeFade(int height, qreal dpr, int rows) : opacity_(size_t(std::max(0, rows)), 255) {
  if (height <= 0 || rows <= 0) return;
  // A column one pixel wide, opaque, faded as the list's content would be.
  QImage column(int(std::ceil(dpr)), rows, QImage::Format_ARGB32_Premultiplied);
  column.setDevicePixelRatio(dpr);
  column.fill(0xffffffff);
  {
    QPainter p(&column);
    QLinearGradient g(QPointF(0, 0), QPointF(0, height));
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(0.3, QColor(0, 0, 0, 255));
    g.setColorAt(0.7, QColor(0, 0, 0, 255));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // Just the two fading bands are filled, rounded outwards: a height of 605 gives 0 to 182 and
    // 423 to 605. The middle stays opaque and reads back as 255.
    p.fillRect(QRect(0, 0, 1, int(std::ceil(0.3 * height))), g);
    p.fillRect(QRect(0, int(0.7 * height), 1, height - int(0.7 * height)), g);
  }
  for (int y = 0; y < rows; ++y) opacity_[size_t(y)] = uchar(qAlpha(column.pixel(0, y)));
}

// Expects 32-bit premultiplied pixels, with the image's first row matching the first opacity.
// Clipping to rows() keeps the table lookup in range.
void EdgeFade::apply(QImage& image, const QRect& area) const {
  const QRect r = area & image.rect() & QRect(0, 0, image.width(), rows());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uint a = opacity_[size_t(y)];
    if (a == 255) continue;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The painter's own rounding of a premultiplied pixel times an opacity.
    for (int x = r.left(); x <= r.right(); ++x) {
      uint v = line[x];
      // Scales two channels in one multiplication, each with 16 bits of room. Adding the high byte
      // and 128 before the shift divides by 255 with rounding: a channel of 200 at opacity 128 is
      // 25600, then 25828, which gives 100.
      uint t = (v & 0xff00ff) * a;
      t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
      t &= 0xff00ff;
      v = ((v >> 8) & 0xff00ff) * a;
      v = v + ((v >> 8) & 0xff00ff) + 0x800080;
      v &= 0xff00ff00;
      line[x] = v | t;
    }
  }
}

}  // namespace lyric_tile
