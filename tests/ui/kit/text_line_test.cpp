// Row texts: drawn from one layout, where the painter draws them; fonts kept.

#include "ui/kit/text_line.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/text_styles.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A row's text is laid out once and drawn from that layout: the pixels are
// the painter's own single line in the rectangle, cut where the painter would
// cut it, for texts that fit and texts that do not, Chinese and Latin,
// aligned left (title, artist) and right (length).
TEST(TextLine, IsDrawnWhereThePainterDrawsItsCutText) {
  Typography::init();
  const TextStyle style = TextStyles::audioTitle().withColor(QColor(0x33, 0x44, 0x55));
  struct Case {
    QString text;
    double width;
    Qt::Alignment align;
    QString shown;  // what the painter is given; the text itself when empty
  };
  const QString longCjk = QStringLiteral("重庆森林 夜曲 一个很长很长的歌名会被截断的那种标题");
  const QList<Case> cases{
      {QStringLiteral("Short"), 300, Qt::AlignLeft, {}},
      {QStringLiteral("02:07"), 40.5, Qt::AlignRight, {}},
      {longCjk, 400, Qt::AlignLeft, {}},
      {longCjk, 150, Qt::AlignLeft, {}},
      {QStringLiteral("A very long English title that needs an ellipsis"), 180.25, Qt::AlignLeft, {}},
      {QStringLiteral("Mixed 中文 and Latin ÄÖ"), 90, Qt::AlignRight, {}},
      {QStringLiteral("Tab\tand\nline"), 300, Qt::AlignLeft, QStringLiteral("Tab and line")},
      {QString(), 100, Qt::AlignLeft, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
    const QRectF r(7.5, 11, c.width, 24);
    QImage ours(240 * 2, 48, QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::white);
    QImage painters = ours;
    {
      QPainter p(&ours);
      text_line::draw(p, r, c.text, style, c.align);
    }
    {
      QPainter p(&painters);
      p.setFont(style.mergedOnto(Typography::regular()).font());
      p.setPen(*style.color);
      const QString shown = c.shown.isEmpty() ? c.text : c.shown;
      const QString cut = QFontMetricsF(p.font()).elidedText(shown, Qt::ElideRight, r.width());
      p.drawText(r, int(c.align | Qt::AlignVCenter) | Qt::TextSingleLine, cut);
    }
    EXPECT_TRUE(ours == painters);
    if (c.width < 200 && !c.text.isEmpty()) {
      QImage blank(ours.size(), ours.format());
      blank.fill(Qt::white);
      EXPECT_FALSE(ours == blank);  // something was drawn
    }
  }
}

// A style's font is the same font whenever the style gives the same font,
// and a different style's font is its own.
TEST(TextLine, AStylesFontIsTheFontItsStyleMakes) {
  Typography::init();
  const QList<TextStyle> styles{TextStyles::audioTitle(), TextStyles::audioSubtitle(),
                                TextStyles::audioTitle().withColor(Qt::red), TextStyles::audioCounter()};
  for (int round = 0; round < 2; ++round)
    for (const TextStyle& style : styles) {
      const QFont made = style.mergedOnto(Typography::regular()).font();
      const QFont kept = text_line::fontOf(style);
      EXPECT_EQ(kept, made);
      EXPECT_EQ(kept.families(), made.families());
    }
  // More styles than are kept: each still gets its own font.
  for (int size = 8; size < 30; ++size) {
    const TextStyle style = TextStyles::audioTitle().withSize(size);
    EXPECT_EQ(text_line::fontOf(style).pixelSize(), size);
  }
}

}  // namespace
