/*
 * Sets up a see-through list view and paints its rows in two stages. The view asks the delegate
 * for a height and then calls paint, which draws the state backgrounds and hands the same painter
 * on to the virtual paintRow. The title delegate fills that step with one or two lines of text
 * taken from callbacks. Colours are read from the theme during each paint, so a repaint is enough
 * to pick up a new scheme.
 */
#include "ui/shared/widgets/list_view.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

RowListView::RowListView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);  // one row height: layout and scrolling do not walk the rows
  setLayoutMode(QListView::SinglePass);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);  // rows under the pointer get their hover background
  setSelectionMode(QAbstractItemView::SingleSelection);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  verticalScrollBar()->setSingleStep(28);
}

RowDelegate::RowDelegate(int rowHeight, QObject* parent) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

// The width of 1 is nominal: in list mode the view stretches a row to the viewport, and a larger
// hint could make the contents wider than it.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {1, rowHeight_}; }

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool selected = option.state & QStyle::State_Selected;
  const QRectF r(option.rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const auto& s = Theme::scheme();
  if (selected) painter->fillPath(kit::shapePath(r, radius_), s.secondaryContainer);
  // Drawn after the selection fill, so a selected row under the pointer shows both.
  if (hovered) painter->fillPath(kit::shapePath(r, radius_), kit::withOpacity(s.onSurface, 0.08));
  paintRow(*painter, r, index, hovered, selected);
  painter->restore();
}

TitleRowDelegate::TitleRowDelegate(TextOf title, TextOf subtitle, int rowHeight, QObject* parent)
    : RowDelegate(rowHeight, parent), title_(std::move(title)), subtitle_(std::move(subtitle)) {}

void TitleRowDelegate::paintRow(QPainter& p, const QRectF& rect, const QModelIndex& index, bool, bool selected) const {
  const auto& s = Theme::scheme();
  const QRectF box = rect.adjusted(16, 6, -16, -6);
  const QFont titleFont = TextStyles::audioTitle().mergedOnto(Typography::regular()).font();
  const QFont subFont = TextStyles::audioSubtitle().mergedOnto(Typography::regular()).font();
  // Calling an empty std::function throws, so a missing title callback falls back to the display
  // role and a missing subtitle leaves one line.
  const QString title = title_ ? title_(index) : index.data().toString();
  const QString subtitle = subtitle_ ? subtitle_(index) : QString();
  const QFontMetricsF tm(titleFont), sm(subFont);
  const double total = tm.height() + (subtitle.isEmpty() ? 0 : sm.height());
  // Centres the text block: a 56 high row leaves a 44 high box, and lines of 18 and 14 start (44 -
  // 32) / 2 = 6 below its top.
  double y = box.top() + (box.height() - total) / 2;
  p.setFont(titleFont);
  p.setPen(selected ? s.primary : s.onSurface);
  p.drawText(QRectF(box.left(), y, box.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             tm.elidedText(title, Qt::ElideRight, box.width()));
  if (!subtitle.isEmpty()) {
    y += tm.height();
    p.setFont(subFont);
    p.setPen(s.onSurfaceVariant);
    p.drawText(QRectF(box.left(), y, box.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(subtitle, Qt::ElideRight, box.width()));
  }
}
