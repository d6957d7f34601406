#pragma once

// What the two lyric line tiles (the lyric list's and the top bar's) share:
// the rules that decide what a line shows, the word highlight, the gap dots,
// and the text blocks they lay out and paint.
//
// A text block is plain text (never markup) in one font: it starts at its
// largest size and shrinks by 1 down to 12 until it fits one line; at 12 it
// wraps between words. Layouts are made once per width and kept, and the
// glyphs prepared at the first paint, so a repaint only draws and a line
// never drawn costs only its measuring.
//
// UI thread only (fonts and painting).

#include "lyrics/lyric.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStaticText>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

namespace lyric_tile {

using lumo::LyricLinePtr;
using lumo::SyncLyricLine;
using lumo::SyncLyricWord;

// A gap longer than this shows the breathing dots (exactly 5 s does not).
inline constexpr qint64 kGapTileMinMs = 5000;
inline constexpr int kAutoSizeMin = 12;

// A blank plain line or a word-timed line without words.
bool isGapLine(const LyricLinePtr& line);
qint64 lineLengthMs(const LyricLinePtr& line);
// A gap line longer than 5 s.
bool showsGap(const LyricLinePtr& line);

// The share of `word` sung at `positionMs`: 0 before its start, 1 after its
// end, in proportion between. A word of length zero is faint at exactly its
// start and fully lit after it.
double wordFraction(const SyncLyricWord& word, qint64 positionMs);

// The gap's share elapsed at `positionMs` (not clamped: 1 or more means over).
double gapProgress(const LyricLinePtr& line, qint64 positionMs);
// Dot k (0, 1, 2) fills during the k-th third of the gap.
double dotOpacity(double progress, int k);
// Three dots of radius 6 + factor, centres (r, 8), (4r, 8), (7r, 8) from `origin`.
void paintDots(QPainter& p, QPointF origin, double factor, double progress, const QColor& color);

// The parts of a line's content at every "┃".
QStringList splitParts(const QString& content);

// One block of text laid out at a width.
class TextBlock {
 public:
  struct Style {
    QFont font;          // the largest size
    double lineHeight = 1.0;
    QColor color;
    bool autoSize = true;   // shrink to fit one line, then wrap
    bool singleLine = false;  // one line cut with an ellipsis (top bar)
    Qt::Alignment align = Qt::AlignLeft;
  };

  TextBlock(QString text, Style style);
  // Lays out at `width`; returns the height.
  double layout(double width);
  double height() const { return height_; }
  double fontSize() const { return font_.pixelSize(); }
  const QString& text() const { return text_; }
  const QStringList& lines() const { return lines_; }
  QColor color() const { return style_.color; }
  // Draws the block with its top-left at `origin`.
  void paint(QPainter& p, QPointF origin) const;
  void paint(QPainter& p, QPointF origin, const QColor& color) const;

 private:
  QString text_;
  Style style_;
  QFont font_;
  double width_ = -1;
  double height_ = 0;
  QStringList lines_;
  QList<double> lineWidths_;
  mutable QList<QStaticText> statics_;  // laid out once, drawn many times
};

// A word-timed line's words flowed into lines, wrapping only between words.
class WordRow {
 public:
  WordRow(const SyncLyricLine& line, QFont font, double lineHeight, Qt::Alignment align);
  double layout(double width);
  double height() const { return height_; }
  // Lit up to each word's fraction at `positionMs` in `full`, the rest in
  // `full` at opacity 0.1, with a hard edge.
  void paint(QPainter& p, QPointF origin, qint64 positionMs, const QColor& full) const;
  // The area (relative to the row) whose look differs between two positions.
  QRectF changedRect(qint64 fromMs, qint64 toMs) const;
  // The lit part of each word that has any at `positionMs`, for a row at
  // `origin`: exactly the clip `paint` lights it through.
  QList<QRectF> litParts(QPointF origin, qint64 positionMs) const;
  int wordCount() const { return static_cast<int>(words_.size()); }
  QRectF wordRect(int i) const { return words_[i].rect; }

 private:
  struct Placed {
    SyncLyricWord word;
    QRectF rect;
    QStaticText text;
  };
  // The word's box at `origin` and where its lit part ends.
  static std::pair<QRectF, double> litEdge(const Placed& placed, QPointF origin, qint64 positionMs);
  QFont font_;
  double lineHeight_;
  Qt::Alignment align_;
  QList<SyncLyricWord> source_;
  QList<Placed> words_;
  double width_ = -1;
  double height_ = 0;
};

// The soft white glow of the current list line: three shadows (opacity 0.5,
// 0.3, 0.1 at blur 10, 20, 30) drawn once into an image.
QImage glowImage(const TextBlock& block, QSize size, QPointF origin);

// The vertical edge fade of a list: opacity 0 at both ends, full between
// 30 % and 70 % of `height`, applied to an image whose top lies at `top`.
void applyEdgeFade(QImage& image, double top, double height);

// The lyric list's fade as an opacity per device row (opacity 0 at both
// ends, full from 30 % to 70 % of a list `height` high), taken once from the
// gradient itself, so applying it gives the gradient's pixels exactly. The
// list applies it under each change: a gradient fill in the painter's
// destination-in mode cost a third of the list's paint time, and large
// ones went out to the painter's thread pool.
class EdgeFade {
 public:
  EdgeFade() = default;
  EdgeFade(int height, qreal dpr, int rows);
  // Multiplies the premultiplied pixels of `area` (device pixels) of
  // `image` by their rows' opacity.
  void apply(QImage& image, const QRect& area) const;
  int rows() const { return int(opacity_.size()); }

 private:
  std::vector<uchar> opacity_;
};

}  // namespace lyric_tile
