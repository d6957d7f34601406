/*
 * Wraps, measures and paints a run of plain text for one widget. Measuring and painting both start
 * from the same resolved style, so they agree on font and line height. One line breaker feeds the
 * height for a given width as well as the painting, while the preferred size looks at the hard
 * line breaks alone. A change to the text or a style has to request both a new layout pass and a
 * repaint, since it can alter the size as well as the pixels.
 */
#include "ui/kit/material/text.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kit {

Text::Text(TextFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  followTheme(this);
}

Text::Text(const QString& text, std::optional<TextStyle> style, QWidget* parent)
    : Text(
          [&] {
            TextFields f;
            f.text = text;
            f.style = std::move(style);
            return f;
          }(),
          parent) {}

void Text::setText(const QString& text) {
  if (fields_.text == text) return;
  fields_.text = text;
  updateGeometry();
  update();
}

void Text::setStyle(std::optional<TextStyle> style) {
  fields_.style = std::move(style);
  updateGeometry();
  update();
}

void Text::setInheritedStyle(const TextStyle& style) {
  inherited_ = style;
  updateGeometry();
  update();
}

// Built from the bottom up, each merge taking the result so far as its base. Nothing is cached, so
// the setters have no resolved style to invalidate.
TextStyle Text::effectiveStyle() const {
  TextStyle base = Typography::regular();
  base = inherited_.mergedOnto(base);
  if (fields_.style) base = fields_.style->mergedOnto(base);
  return base;
}

QStringList Text::linesFor(double width) const {
  const TextStyle style = effectiveStyle();
  const QFont font = style.font();
  const QFontMetricsF fm(font);
  // 0 stands for no limit in the tests below.
  const int limit = fields_.maxLines.value_or(0);
  QStringList out;
  // Hard line breaks first, then wrapping within each paragraph.
  const QStringList paragraphs = fields_.text.split(QLatin1Char('\n'));
  for (int pi = 0; pi < paragraphs.size(); ++pi) {
    const QString& para = paragraphs[pi];
    QTextLayout layout(para, font);
    QTextOption option;
    option.setWrapMode(limit == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // Without a positive width, a line a million units wide stands in for "do not wrap".
      line.setLineWidth(width > 0 ? width : 1e6);
      const QString piece = para.mid(line.textStart(), line.textLength());
      if (limit > 0 && out.size() == limit - 1) {
        // Last allowed line: the rest of the text, cut to fit.
        QString rest = para.mid(line.textStart());
        // Later paragraphs join the last line with spaces: "a\nb\nc" with a limit of 1 becomes "a
        // b c". If that fits the width, elidedText gives it back unchanged, without an ellipsis.
        for (int pj = pi + 1; pj < paragraphs.size(); ++pj) rest += QLatin1Char(' ') + paragraphs[pj];
        const bool more = fm.horizontalAdvance(rest) > width || pi + 1 < paragraphs.size();
        if (more && fields_.overflow == TextOverflow::ellipsis && width > 0)
          rest = fm.elidedText(rest, Qt::ElideRight, width);
        out.append(rest);
        layout.endLayout();
        return out;
      }
      out.append(piece);
    }
    layout.endLayout();
    if (para.isEmpty()) out.append(QString());
  }
  if (out.isEmpty()) out.append(QString());
  return out;
}

namespace {
// The width a line needs to stay one line: QTextLayout also fits the last
// glyph's overhang (a negative right bearing, as of "g") into the line, so
// a hint of the bare advance wrapped the very text it measured.
double unwrappedWidth(const QFontMetricsF& fm, const QString& line) {
  // back() needs at least one character.
  if (line.isEmpty()) return 0;
  // A right bearing of -1.5 adds 1.5; a positive one adds nothing, so the result never falls below
  // the advance.
  return fm.horizontalAdvance(line) + std::max(0.0, -fm.rightBearing(line.back()));
}
}  // namespace

QSize Text::sizeHint() const {
  const TextStyle style = effectiveStyle();
  const QFontMetricsF fm(style.font());
  double w = 0;
  const QStringList lines = fields_.text.split(QLatin1Char('\n'));
  for (const auto& l : lines) w = std::max(w, unwrappedWidth(fm, l));
  const int shown = fields_.maxLines ? std::min<int>(*fields_.maxLines, lines.size()) : lines.size();
  // Rounded up because widget sizes are whole pixels: cutting 80.3 to 80 could wrap the text that
  // was just measured.
  return {int(std::ceil(w)), int(std::ceil(style.lineHeight() * std::max(1, shown)))};
}

// Text that may be cut can shrink to no width at all but keeps the height of one line; other
// overflow modes hold on to the full preferred size.
QSize Text::minimumSizeHint() const {
  const TextStyle style = effectiveStyle();
  if (fields_.overflow == TextOverflow::ellipsis || fields_.overflow == TextOverflow::clip)
    return {0, int(std::ceil(style.lineHeight()))};
  return sizeHint();
}

int Text::heightForWidth(int width) const {
  // Rounded once, after multiplying: three lines of 19.5 need 58.5, hence 59.
  return int(std::ceil(effectiveStyle().lineHeight() * linesFor(width).size()));
}

void Text::paintEvent(QPaintEvent*) {
  const TextStyle style = effectiveStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(style.font());
  // Looked up at each paint, so a style without a colour takes the scheme in force at that moment.
  p.setPen(style.color.value_or(Theme::scheme().onSurface));
  const QFontMetricsF fm(p.font());
  // With a line height of 20, an ascent of 11 and a descent of 3, the baseline lies (20 - 14) / 2
  // + 11 = 14 below the line's top.
  const double lineHeight = style.lineHeight();
  // Even leading: the space beyond the font's own height is split above and below.
  const double baseline = (lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
  const QStringList lines = linesFor(width());
  double y = 0;
  for (const QString& line : lines) {
    const double lw = fm.horizontalAdvance(line);
    double x = 0;
    // A line wider than the widget gets a negative x here: 120 in a width of 100 starts at -10 and
    // loses both ends equally.
    if (fields_.textAlign & Qt::AlignHCenter) x = (width() - lw) / 2;
    else if (fields_.textAlign & Qt::AlignRight) x = width() - lw;
    p.drawText(QPointF(x, y + baseline), line);
    y += lineHeight;
  }
}

}  // namespace kit
