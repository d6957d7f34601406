#pragma once

// One line of text in a painted row: the texts of list rows (titles,
// artists, lengths) that the list's delegate draws itself.
//
// UI thread only: the fonts are kept in a small table of the UI thread.

#include "ui/kit/control_kit/text_style.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace text_line {

// `style` over the regular weight of the type scale, as a font. While a style
// gives the same font, the same font object comes back: a font made afresh
// finds its font engines again (the font database's cache, by family and
// size) the first time it draws, which at every text of every row was a
// visible share of a row's paint.
QFont fontOf(const TextStyle& style);

// `text` in `style` (its colour, else the scheme's onSurface), vertically
// centred in `r` and aligned left or right (`align`), cut with "…" where it
// is wider than `r`; line feeds, returns and tabs show as spaces. Drawn where
// QPainter::drawText would put the cut text in `r` as a single line, shaping
// a text that fits only once.
void draw(QPainter& p, const QRectF& r, const QString& text, const TextStyle& style, Qt::Alignment align);

}  // namespace text_line
