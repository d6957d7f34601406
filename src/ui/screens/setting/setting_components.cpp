/*
 * Builds the rows, boxes, buttons and scroll areas of the settings pages. Colours follow the theme
 * in two ways: `ThemedBox` keeps functions and calls them at each paint, so a repaint is enough,
 * while `themedText` has to set a new style on every change. `menuEntry` and `menuLeading` both
 * end in `row`, and `scrollingPage` builds on `clearScrollArea`. `Wrap` uses one routine, `place`,
 * both to measure its height and to move its children, so the two can't disagree.
 */
#include "ui/screens/setting/setting_components.h"

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace setting {

// The stored text is compared with the default, so a name typed exactly like the default is
// translated as well.
QString makerName() {
  const QString stored = sMakerName().get();
  return stored == sMakerName().defaultValue() ? QCoreApplication::translate("Settings", "开发者") : stored;
}

QColor secondaryContainer(const material_color::ColorScheme& scheme) {
  return scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary;
}

ThemedBox::ThemedBox(SchemeColor fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ThemedBox::setBorder(SchemeColor border, double width) {
  border_ = std::move(border);
  borderWidth_ = width;
  update();
}

// Call it once for each box: it creates the box's layout, and a widget takes only one.
void ThemedBox::setChild(QWidget* child, QMargins padding) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(child);
}

QColor ThemedBox::fillColor() const { return fill_ ? fill_(Theme::scheme()) : QColor(Qt::transparent); }

void ThemedBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = Theme::scheme();
  // A pen is centred on its path, so half of the outline would fall outside the widget. A width of
  // 1 moves the rectangle in by 0.5 on each side.
  const double inset = borderWidth_ / 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Callers pass values such as `luRadius() - 4`, which drops below 0 for a small app radius.
  const double r = std::max(0.0, radius_);
  if (fill_) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill_(scheme));
    p.drawRoundedRect(box, r, r);
  }
  if (border_ && borderWidth_ > 0) {
    p.setPen(QPen(border_(scheme), borderWidth_));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, r, r);
  }
}

Wrap::Wrap(double spacing, QWidget* parent) : QWidget(parent), spacing_(qRound(spacing)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Makes a parent layout ask `heightForWidth`, so the widget grows taller when a narrower page
  // needs more runs.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void Wrap::addWidget(QWidget* child) {
  child->setParent(this);
  children_.append(child);
  child->show();
  updateGeometry();
}

// Returns the total height and moves the children only when `apply` is set. With width 100,
// spacing 12 and three children of 40 × 30, the second goes to x = 52 and ends at 92; the third
// would start at 104, so it moves to x = 0, y = 42, and the result is 72. Without children the
// height is 0.
int Wrap::place(int width, bool apply) const {
  int x = 0, y = 0, runHeight = 0;
  for (QWidget* child : children_) {
    const QSize s = child->sizeHint();
    // The test x > 0 keeps a child wider than the whole width at the start of its run instead of
    // leaving an empty run above it.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += runHeight + spacing_;
      runHeight = 0;
    }
    if (apply) child->setGeometry(x, y, s.width(), s.height());
    x += s.width() + spacing_;
    // The tallest child sets the height of the run; the others are aligned to its top.
    runHeight = std::max(runHeight, s.height());
  }
  return children_.isEmpty() ? 0 : y + runHeight;
}

int Wrap::heightForWidth(int width) const { return place(width, false); }

// The hint assumes at most 600 px of width. The sum counts one spacing after the last child too,
// so a single run comes out slightly wide.
QSize Wrap::sizeHint() const {
  int w = 0;
  for (QWidget* child : children_) w += child->sizeHint().width() + spacing_;
  return {std::min(w, 600), heightForWidth(600)};
}

// Lets the page shrink below the widest run; the children then wrap.
QSize Wrap::minimumSizeHint() const { return {0, 0}; }

void Wrap::resizeEvent(QResizeEvent*) { place(width(), true); }

// `style` and `color` are captured by value because the handler outlives this call. The text is
// the context object, so the connection ends with it.
kit::Text* themedText(const QString& text, const TextStyle& style, SchemeColor color) {
  auto* t = new kit::Text(text, style.withColor(color(Theme::scheme())));
  QObject::connect(&Theme::instance(), &Theme::changed, t,
                   [t, style, color] { t->setStyle(style.withColor(color(Theme::scheme()))); });
  return t;
}

namespace {

// `title` serves as the translation key and, untranslated, as the row's object name, so changing
// it affects both.
QWidget* row(const char* title, const QList<QWidget*>& children) {
  auto* w = new QWidget;
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 16);
  layout->setSpacing(0);
  auto* label = new kit::Text(QCoreApplication::translate("Settings", title), TextStyles::settingTitle());
  label->setObjectName(QStringLiteral("rowTitle"));
  layout->addWidget(label, 0, Qt::AlignVCenter);
  for (QWidget* child : children) {
    // Controls keep their own width; only the null children stretch.
    if (child) layout->addWidget(child, 0, Qt::AlignLeft | Qt::AlignVCenter);
    else layout->addStretch(1);
  }
  // A row without a flexible space keeps its children at the start.
  if (!children.contains(nullptr)) layout->addStretch(1);
  // Named by the source text, so a row is found the same way in either language.
  w->setObjectName(QStringLiteral("row:") + QString::fromUtf8(title));
  return w;
}

}  // namespace

// The null before the control becomes the stretch that pushes it to the right edge.
QWidget* menuEntry(const char* title, QWidget* control) { return row(title, {nullptr, control}); }

QWidget* menuLeading(const char* title, const QList<QWidget*>& children) { return row(title, children); }

QWidget* simpleButton(const QString& text, std::function<void()> onTap, const QString& name) {
  ButtonFields f;
  f.type = ButtonType::simple;
  f.text = text;
  f.radius = luRadius() / 2;
  f.onChoose = std::move(onTap);
  auto* b = new kit::Button(std::move(f));
  b->setObjectName(name);
  return b;
}

// `width` and `height` are outer sizes: the padding is taken out of them, not added. Without a
// height the box takes what its layout asks for.
QWidget* sizedBox(QWidget* child, int width, std::optional<int> height, QMargins padding) {
  auto* box = new QWidget;
  box->setFixedWidth(width);
  if (height) box->setFixedHeight(*height);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(padding);
  layout->addWidget(child);
  return box;
}

QScrollArea* clearScrollArea(QWidget* content) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so with the horizontal bar off it has to fit by
  // wrapping or shrinking; what is still wider is cut off.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  if (content) setScrollContent(area, content);
  return area;
}

void setScrollContent(QScrollArea* area, QWidget* content) {
  area->setWidget(content);
  // setWidget turns the widget's background on; the page's own shows through.
  content->setAutoFillBackground(false);
}

QWidget* scrollingPage(QWidget* content, int left, int top) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(left, top, 0, 0);
  column->setSpacing(0);
  column->addWidget(content);
  // Takes up the spare height of a tall window, so the content stays at the top and isn't
  // stretched.
  column->addStretch(1);
  return supply::buildFade(clearScrollArea(inner));
}

}  // namespace setting
