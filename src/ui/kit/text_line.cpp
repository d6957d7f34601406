#include "ui/kit/text_line.h"

#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"

#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace text_line {

namespace {

// A line laid out with no width to break it at.
void layOut(QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
}

}  // namespace

QFont fontOf(const TextStyle& style) {
  const QFont made = style.mergedOnto(Typography::regular()).font();
  static QList<QFont> kept;
  for (const QFont& f : kept)
    if (f == made && f.families() == made.families()) return f;
  if (kept.size() >= 8) kept.removeFirst();
  kept.append(made);
  return made;
}

// The layout that measures the text is the one drawn, so a text that fits
// (most do) is shaped once: measuring the cut and then drawing it into the
// rectangle shaped every text twice, the larger part of a row's paint.
void draw(QPainter& p, const QRectF& r, const QString& text, const TextStyle& style, Qt::Alignment align) {
  const QFont font = fontOf(style);
  p.setFont(font);
  p.setPen(style.color.value_or(Theme::scheme().onSurface));
  // A line break or tab shows as a space; only a text that holds one is copied.
  const auto breaks = [](QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t');
  };
  QString line = text;
  if (std::any_of(text.cbegin(), text.cend(), breaks)) std::replace_if(line.begin(), line.end(), breaks, QLatin1Char(' '));
  QTextLayout layout(line, font, p.device());
  layOut(layout);
  if (layout.lineAt(0).naturalTextWidth() > r.width()) {
    const QString cut = QFontMetricsF(font, p.device()).elidedText(line, Qt::ElideRight, r.width());
    if (cut != line) {
      layout.setText(cut);
      layOut(layout);
    }
  }
  const QTextLine l = layout.lineAt(0);
  const double x = (align & Qt::AlignRight) ? r.width() - l.horizontalAdvance() : 0;
  const double y = (r.height() - l.height()) / 2;
  l.draw(&p, QPointF(r.x() + x, r.y() + y));
}

}  // namespace text_line
