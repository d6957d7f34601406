/*
 * Draws a popup menu as a child widget covering its window, and the button that opens one.
 * showMenu builds a MenuRoute, which lays its entries out once at full size and then runs one
 * animation whose raw value sets the size of the clipping surface and the opacity of everything in
 * it. Pointer, keyboard and outside clicks all end in MenuRoute::pop, which reports the result
 * once and runs the same animation back to 0 before the route is retired. PopupMenuButton turns
 * its own rectangle into the menu's anchor, and on a result updates its index and rebuilds its
 * trigger. Layout has to come before any animation step, because each step scales the rectangle
 * that layout computed.
 */
#include "ui/kit/material/menu.h"

#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The open menus of each window, oldest first.
QList<QPointer<MenuRoute>>& routesOf(QWidget* window) {
  // Holds guarded pointers and no ownership: a route belongs to its window, and one that has been
  // destroyed turns null and is dropped on the next call here.
  static QHash<QWidget*, QList<QPointer<MenuRoute>>> routes;
  // Creates an empty list for a window seen for the first time. The reference points into the
  // hash, so finish with it before calling this for another window.
  auto& list = routes[window];
  list.removeAll(nullptr);
  return list;
}

// One entry of the menu: the entry's padding (8/2 when none) around an ink
// box with corners 4, the entry's padding again inside it, the child at the
// start and vertically centred.
class MenuEntry : public QWidget {
 public:
  static constexpr double kDisabledOpacity = 0.38;
  // Takes over the item's child widget. The entry starts at opacity 0 and stays invisible until
  // MenuRoute::applyValue gives it a value.
  MenuEntry(PopupMenuItem item, bool highlighted, QWidget* parent)
      : QWidget(parent), item_(std::move(item)), highlighted_(highlighted) {
    setCursor(item_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    // A disabled entry is shown faded and takes no pointer: no hover, no tap.
    if (!item_.enabled) setEnabled(false);
    if (item_.child) {
      item_.child->setParent(this);
      // The menu's text style: label-large under what the child sets itself.
      // No colour here: a Text without one paints in on-surface as the theme
      // has it then, so an open menu follows a theme change.
      const TextStyle style = Typography::labelLarge();
      // findChildren does not return the widget it is called on, so a child that is itself a Text
      // needs its own call.
      if (auto* t = qobject_cast<Text*>(item_.child)) t->setInheritedStyle(style);
      for (Text* t : item_.child->findChildren<Text*>()) t->setInheritedStyle(style);
    }
    effect_ = new QGraphicsOpacityEffect(this);
    effect_->setOpacity(0);
    setGraphicsEffect(effect_);
    setAccessibleName(QStringLiteral("button"));
  }

  const PopupMenuItem& item() const { return item_; }
  void setKeyboardFocus(bool focused) {
    keyboardFocus_ = focused;
    update();
  }
  // Called on each animation step. A disabled entry is scaled to 0.38 at most, so it never reaches
  // 1 and keeps its effect for good.
  void setOpacity(double o) {
    if (!item_.enabled) o *= kDisabledOpacity;
    // An effect at full opacity only costs; drop to none then.
    if (o >= 1.0) {
      // Replacing the effect deletes the old one, so the pointer has to be cleared with it; a
      // later fade then creates a new effect.
      if (graphicsEffect()) setGraphicsEffect(nullptr);
      effect_ = nullptr;
      return;
    }
    if (!effect_) {
      effect_ = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect_);
    }
    effect_->setOpacity(o);
  }

  // An entry's own padding counts twice, once here around the ink box and once in inner(). Without
  // one, only the 8/2 margin applies.
  QMarginsF outer() const { return item_.padding.value_or(QMarginsF(8, 2, 8, 2)); }
  QMarginsF inner() const { return item_.padding.value_or(QMarginsF()); }

  // The item's height is a minimum for the ink box, with the outer margin added after. A 60 x 16
  // child at height 24 and no padding gives 60 + 16 = 76 wide and max(24, 16) + 4 = 28 high.
  QSize sizeHint() const override {
    const QSize c = item_.child ? item_.child->sizeHint() : QSize(0, 0);
    const QMarginsF o = outer(), i = inner();
    const double w = c.width() + o.left() + o.right() + i.left() + i.right();
    const double h = std::max<double>(item_.height, c.height() + i.top() + i.bottom()) + o.top() + o.bottom();
    return QSizeF(w, h).toSize();
  }

  // Set by MenuRoute to a call of pop with this entry's value. The item's own onTap is not run
  // from here; pop runs it.
  std::function<void()> onTap;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (!item_.child) return;
    const QRectF box = QRectF(rect()).marginsRemoved(outer()).marginsRemoved(inner());
    const QSize hint = item_.child->sizeHint();
    // The child gets the full width but no more than its hinted height, so the rest is split
    // evenly: a 16 px child in a 24 px box starts 4 px down. A child that is too tall is cut to
    // the box.
    const double h = std::min<double>(box.height(), hint.height());
    item_.child->setGeometry(QRectF(box.left(), box.top() + (box.height() - h) / 2, box.width(), h).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto& s = Theme::scheme();
    // The mark of the current value keeps the fixed 8/2 margin even when the entry has its own
    // padding, unlike the hover ink below, which follows outer().
    if (highlighted_) {
      QColor c = s.inversePrimary;
      c.setAlpha(46);
      p.setBrush(c);
      p.drawRoundedRect(QRectF(rect()).marginsRemoved(QMarginsF(8, 2, 8, 2)), 4, 4);
    }
    // Drawn over the highlight, so both can show. A press or keyboard focus uses the stronger 0.12
    // and wins over hover's 0.08.
    if (underMouse() || pressed_ || keyboardFocus_) {
      p.setBrush(withOpacity(s.onSurface, pressed_ || keyboardFocus_ ? 0.12 : 0.08));
      p.drawRoundedRect(QRectF(rect()).marginsRemoved(outer()), 4, 4);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressed_ = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The press is read and cleared first, since onTap closes the menu. Both press and release
    // must fall on this entry: dragging out before letting go chooses nothing.
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && item_.enabled && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
      onTap();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QWidget::event(e);
  }

 private:
  PopupMenuItem item_;
  bool highlighted_;
  bool pressed_ = false;
  bool keyboardFocus_ = false;
  QGraphicsOpacityEffect* effect_ = nullptr;
};

// The clipped, growing surface of the menu.
class MenuSurface : public QWidget {
 public:
  // The colour is a function asked at every paint, not a stored value, so an open menu takes the
  // current theme's surface.
  MenuSurface(std::function<QColor()> colour, double radius, QWidget* parent)
      : QWidget(parent), colour_(std::move(colour)), radius_(radius) {}
  // Written by MenuRoute::applyValue, which then asks for a repaint. It fades the background only;
  // each entry fades through its own effect.
  double opacity = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    p.fillPath(shapePath(QRectF(rect()), radius_), colour_());
  }

 private:
  std::function<QColor()> colour_;
  double radius_;
};

// The trigger's arrow: drop-up while the menu is open, drop-down otherwise,
// in the button's foreground colour. Flipped in place: the trigger that is
// handling the click must not be rebuilt under it.
class ArrowBox : public QWidget {
 public:
  ArrowBox() { setFixedSize(PopupMenuButton::kArrowBox); }
  void setUp(bool up) {
    up_ = up;
    update();
  }
  bool isUp() const { return up_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor colour = Theme::scheme().onSurface;
    // Looked up at each paint because the arrow is made before it has a Button above it. The
    // nearest Button wins; with none, on-surface stays.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* b = qobject_cast<Button*>(w)) {
        colour = b->foregroundColor();
        break;
      }
    const double side = 24;
    QPainter p(this);
    p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                icons::render(up_ ? Icons::arrowDropUp : Icons::arrowDropDown, side, colour, devicePixelRatioF()));
  }

 private:
  bool up_ = false;
};

// The colour of a split button's trigger: 30 x 30, corners 8 on the left and
// 4 on the right, a 1 px border in primary-container at 0.3.
class SplitSwatch : public QWidget {
 public:
  explicit SplitSwatch(QColor colour) : colour_(colour) { setFixedSize(30, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px pen covers whole pixels and is not cut at the
    // widget's edge: 30 px becomes 0.5 to 29.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Runs clockwise from the top edge. arcTo takes the full circle's box, so corner 4 needs an 8
    // px box and corner 8 a 16 px one; angles count anticlockwise from the right, hence the sweeps
    // of -90.
    path.moveTo(r.left() + 8, r.top());
    path.lineTo(r.right() - 4, r.top());
    path.arcTo(QRectF(r.right() - 8, r.top(), 8, 8), 90, -90);
    path.lineTo(r.right(), r.bottom() - 4);
    path.arcTo(QRectF(r.right() - 8, r.bottom() - 8, 8, 8), 0, -90);
    path.lineTo(r.left() + 8, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 16, 16, 16), 270, -90);
    path.lineTo(r.left(), r.top() + 8);
    path.arcTo(QRectF(r.left(), r.top(), 16, 16), 180, -90);
    path.closeSubpath();
    p.fillPath(path, colour_);
    p.setPen(QPen(withOpacity(Theme::scheme().primaryContainer, 0.3), 1));
    p.drawPath(path);
  }

 private:
  QColor colour_;
};

}  // namespace

// ---- showMenu --------------------------------------------------------------------

MenuRoute* showMenu(QWidget* context, QList<PopupMenuItem> entries, MenuOptions options,
                    std::function<void(std::optional<QVariant>)> onResult) {
  // The menu's parent is the top-level window, not the context widget, so the menu can reach
  // beyond the context and is destroyed with the window.
  QWidget* overlay = context->window();
  auto* route = new MenuRoute(overlay, std::move(entries), std::move(options), std::move(onResult));
  // Appending keeps the list oldest first, the order topMenu relies on.
  routesOf(overlay).append(route);
  return route;
}

MenuRoute* topMenu(QWidget* context) {
  auto& list = routesOf(context->window());
  // Searches from the newest back. A closing route still exists while it fades out, so it is
  // skipped and the open menu below it counts as the top.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it && !(*it)->isClosing()) return *it;
  return nullptr;
}

// Pops with no value, so the caller's onResult still runs, with an empty result. Calling it again
// closes the next menu down.
bool closeTopMenu(QWidget* context) {
  MenuRoute* route = topMenu(context);
  if (!route) return false;
  route->pop();
  return true;
}

// ---- MenuRoute -----------------------------------------------------------------------

MenuRoute::MenuRoute(QWidget* overlay, QList<PopupMenuItem> entries, MenuOptions options,
                     std::function<void(std::optional<QVariant>)> onResult)
    : QWidget(overlay), items_(std::move(entries)), options_(std::move(options)), onResult_(std::move(onResult)) {
  setGeometry(overlay->rect());
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Popup menu"));
  // The route does not resize with its parent by itself; eventFilter uses this to follow the
  // window.
  overlay->installEventFilter(this);

  clip_ = new MenuSurface([this] { return surface(); }, options_.radius, this);
  panel_ = new QWidget(clip_);
  for (int i = 0; i < items_.size(); ++i) {
    // Every entry equal to the initial value is highlighted, while layoutMenu positions the menu
    // by the first one only.
    const bool highlighted = options_.initialValue && items_[i].value == *options_.initialValue;
    auto* entry = new MenuEntry(items_[i], highlighted, panel_);
    // Copied into the closure, so the tap does not depend on the loop index or on items_.
    const QVariant value = items_[i].value;
    const auto tap = items_[i].onTap;
    entry->onTap = [this, value, tap] { pop(value, tap); };
    entries_.append(entry);
  }
  // Fills menuRect_, which applyValue below reads.
  layoutMenu();
  followTheme(this);

  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setDuration(menu_rules::kTransitionMs);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    raw_ = v.toDouble();
    applyValue();
  });
  // Also emitted when the opening run ends, so closing_ decides whether the route goes away.
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    // With no animation this finishes inside the chosen entry's own click.
    if (closing_) retire(this);
  });
  // Puts the surface at its starting size and opacity before show(), so no frame appears with
  // default geometry.
  applyValue();
  // Has to be read before setFocus below moves the focus here. The guarded pointer turns null if
  // that widget is destroyed while the menu is open.
  previousFocus_ = QApplication::focusWidget();
  show();
  raise();
  setFocus(Qt::PopupFocusReason);
  animation_.start();
}

// A menu torn down with its window reports nothing: its caller may be going too.
MenuRoute::~MenuRoute() = default;

// Called by the surface at paint time. A theme without a surface tint uses its primary colour
// instead.
QColor MenuRoute::surface() const {
  const auto& s = Theme::scheme();
  return tinted(s.surface, s.surfaceTint.isValid() ? s.surfaceTint : s.primary,
                options_.elevation.value_or(kDefaultElevation));
}

// Places the entries at full size inside panel_ and works out menuRect_, the part of the window
// the open menu takes. It can run again at any time, as on a window resize, and puts the scroll
// position back to the top.
void MenuRoute::layoutMenu() {
  const QSizeF overlay(size());
  const QSizeF maxSize = menu_rules::maxMenuSize(overlay);
  const BoxConstraints& c = options_.constraints;
  const int n = static_cast<int>(entries_.size());
  QList<double> heights;
  double w = 0, h = 0;
  if (options_.isSplit) {
    // Takes the maximum width when one is given, otherwise the larger of the minimum and 120.
    w = std::clamp(c.maxWidth.value_or(std::max(c.minWidth, 120.0)), c.minWidth, c.maxWidth.value_or(1e9));
    // Three square cells share what is left after a 2 px border on both sides and two 2 px gaps:
    // at width 120, (120 - 4 - 4) / 3 = 37.33.
    const double cell = (w - 4 - 2 * 2) / 3;
    // Rounds up: 4 entries give (4 + 2) / 3 = 2 rows, and none gives 0.
    const int rows = (n + 2) / 3;
    double contentH = 4 + rows * cell + std::max(0, rows - 1) * 2;
    for (int i = 0; i < n; ++i) {
      entries_[i]->setGeometry(QRectF(2 + (i % 3) * (cell + 2), 2 + (i / 3) * (cell + 2), cell, cell).toRect());
      heights.append(cell);
    }
    h = std::clamp(contentH, c.minHeight, c.maxHeight.value_or(1e9));
    // At least as high as the menu, and higher when the grid does not fit, which is what
    // wheelEvent scrolls.
    panel_->resize(QSizeF(w, std::max(h, contentH)).toSize());
  } else {
    // Two passes: the widest entry settles the menu's width, then every entry is given that width
    // and stacked below the one before.
    double intrinsic = 0;
    for (QWidget* e : entries_) intrinsic = std::max<double>(intrinsic, e->sizeHint().width());
    w = menu_rules::menuWidth(intrinsic, c);
    double y = menu_rules::kVerticalPadding;
    for (QWidget* e : entries_) {
      const double eh = e->sizeHint().height();
      e->setGeometry(QRectF(0, y, w, eh).toRect());
      heights.append(eh);
      y += eh;
    }
    const double contentH = y + menu_rules::kVerticalPadding;
    h = std::clamp(contentH, c.minHeight, c.maxHeight.value_or(1e9));
    panel_->resize(QSizeF(w, contentH).toSize());
  }
  // Cut to the window only after panel_ has its size, so the panel keeps its full height and the
  // surplus can be scrolled.
  w = std::min(w, maxSize.width());
  h = std::min(h, maxSize.height());
  std::optional<int> selected;
  if (options_.initialValue)
    for (int i = 0; i < items_.size(); ++i)
      if (items_[i].value == *options_.initialValue) {
        selected = i;
        break;
      }
  // The position depends on the final size, so it comes after the cut. heights holds one value per
  // entry, in order, for lining up the selected one.
  const QPointF at = menu_rules::menuPosition(overlay, options_.position, QSizeF(w, h), selected, heights);
  menuRect_ = QRectF(at, QSizeF(w, h));
  panel_->move(0, 0);
}

// Turns raw_ into what is seen. Everything here is derived from raw_, closing_ and menuRect_, so
// it may be called again after any of them changes.
void MenuRoute::applyValue() {
  const int n = static_cast<int>(entries_.size());
  const double v = menu_rules::menuValue(raw_, closing_);
  const double wf = menu_rules::widthFactor(n, v), hf = menu_rules::heightFactor(n, v);
  // The top left corner stays put while the surface grows right and down. The panel inside keeps
  // its size and is simply cut off by its parent.
  clip_->setGeometry(QRectF(menuRect_.topLeft(), QSizeF(menuRect_.width() * wf, menuRect_.height() * hf)).toRect());
  static_cast<MenuSurface*>(clip_)->opacity = menu_rules::menuOpacity(v);
  // The lower of the two opacities is used, so an entry never shows more strongly than the menu
  // around it.
  for (int i = 0; i < n; ++i)
    static_cast<MenuEntry*>(entries_[i])->setOpacity(std::min(menu_rules::menuOpacity(v), menu_rules::entryOpacity(i, n, v)));
  // Two repaints: the surface draws the background, while the route draws the shadow, which lies
  // outside the surface.
  clip_->update();
  update();
}

void MenuRoute::finishAnimation() {
  // Moving a running animation to its end also emits finished, so a menu that is already closing
  // is retired by this call.
  animation_.setCurrentTime(animation_.duration());
}

// An index out of range or a disabled entry does nothing and leaves the menu open. The keyboard
// chooses through here as well.
void MenuRoute::tapEntry(int index) {
  if (index < 0 || index >= items_.size() || !items_[index].enabled) return;
  pop(items_[index].value, items_[index].onTap);
}

void MenuRoute::pop(std::optional<QVariant> value, std::function<void()> onTap) {
  if (closing_) return;
  // Set before any callback runs, so an onTap or onResult that closes the menu again returns at
  // once and nothing is reported twice.
  closing_ = true;
  // Lets clicks through to the window while the menu fades out.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Done before the callbacks, so focus they set themselves is not taken back. If focus has
  // already left the menu, it is not moved.
  if (previousFocus_ && hasFocus()) previousFocus_->setFocus(Qt::PopupFocusReason);  // back where the keyboard was
  if (onTap) onTap();
  if (onResult_) {
    // Moved to a local so that whatever the callback captured is released after the call, not held
    // until the route is destroyed.
    auto callback = std::move(onResult_);
    callback(std::move(value));
  }
  // Reverse run over the rest of the 300 ms; the closing map holds for the first 100.
  animation_.stop();
  animation_.setStartValue(raw_);
  animation_.setEndValue(0.0);
  animation_.setDuration(std::max(1, static_cast<int>(std::lround(menu_rules::kTransitionMs * raw_))));
  animation_.start();
}

// Draws only the shadow, since a child cannot paint outside its own rectangle. It follows the
// surface's present geometry and so grows with it.
void MenuRoute::paintEvent(QPaintEvent*) {
  const double v = menu_rules::menuValue(raw_, closing_);
  if (v <= 0) return;
  QPainter p(this);
  p.setOpacity(menu_rules::menuOpacity(v));
  const auto& s = Theme::scheme();
  const QColor shadow = s.shadow.isValid() ? s.shadow : QColor(Qt::black);
  paintShadow(p, shapePath(QRectF(clip_->geometry()), options_.radius), options_.elevation.value_or(kDefaultElevation), shadow);
}

void MenuRoute::mousePressEvent(QMouseEvent* e) {
  // Presses that the menu's own widgets leave unhandled travel up to here too, such as those on
  // the padding, so the position decides what counts as outside.
  if (!clip_->geometry().contains(e->position().toPoint())) pop();
}

// The route itself keeps the keyboard focus throughout; focused_ and the entry's flag only mark
// where the keyboard is.
void MenuRoute::keyPressEvent(QKeyEvent* e) {
  const int n = static_cast<int>(entries_.size());
  switch (e->key()) {
    case Qt::Key_Escape:
      pop();
      return;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (n == 0) return;
      // Traversal wraps round inside the menu.
      if (focused_ >= 0) static_cast<MenuEntry*>(entries_[focused_])->setKeyboardFocus(false);
      // Starts at the first entry going forward and at the last going back. Adding n keeps the
      // remainder from going negative: with 3 entries, Up from 0 gives (0 - 1 + 3) % 3 = 2.
      // Disabled entries are stepped on as well, but tapEntry refuses them.
      if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Tab) focused_ = focused_ < 0 ? 0 : (focused_ + 1) % n;
      else focused_ = focused_ < 0 ? n - 1 : (focused_ - 1 + n) % n;
      static_cast<MenuEntry*>(entries_[focused_])->setKeyboardFocus(true);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (focused_ >= 0) tapEntry(focused_);
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

// Returning false makes QWidget pass Tab and Backtab on to keyPressEvent; otherwise they would
// move the focus and never get there.
bool MenuRoute::focusNextPrevChild(bool) { return false; }

void MenuRoute::wheelEvent(QWheelEvent* e) {
  // A menu taller than the window scrolls its entries.
  const double hidden = panel_->height() - menuRect_.height();
  if (hidden <= 0) return;
  // Touchpads report pixels, which are used as they are. A wheel reports 120 per notch, which
  // becomes three entry steps.
  const double dy = !e->pixelDelta().isNull() ? e->pixelDelta().y() : e->angleDelta().y() / 120.0 * 3 * menu_rules::kListEntryStep;
  // The panel moves between 0 and minus the hidden height: 500 px of entries in a 300 px menu
  // scroll from 0 to -200.
  panel_->move(0, static_cast<int>(std::clamp(panel_->y() + dy, -hidden, 0.0)));
}  // Tab stays inside the menu

bool MenuRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // Order matters: layoutMenu reads the route's new size, and applyValue then moves the surface
    // to the new rectangle, even halfway through the animation.
    setGeometry(parentWidget()->rect());
    layoutMenu();
    applyValue();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- PopupMenuButton ------------------------------------------------------------------------

PopupMenuButton::PopupMenuButton(PopupMenuButtonFields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), index_(fields_.initialValue) {
  rebuild();
}

void PopupMenuButton::setFields(PopupMenuButtonFields fields) {
  fields_ = std::move(fields);
  // The owner's index replaces whatever the user chose. A menu that is open stays open, and
  // rebuild carries its arrow over.
  index_ = fields_.initialValue;
  rebuild();
}

QSize PopupMenuButton::sizeHint() const { return trigger_ ? trigger_->sizeHint() : QSize(); }

void PopupMenuButton::resizeEvent(QResizeEvent*) {
  if (trigger_) trigger_->setGeometry(rect());
}

QWidget* PopupMenuButton::splitEntry(int index) const {
  // Only the first entry's type is checked, so the list is taken to be all colours or none.
  // Without colours the trigger shows an empty container.
  if (fields_.entries.isEmpty() || fields_.entries.first().typeId() != QMetaType::QColor) {
    return new Container(ContainerFields{});
  }
  return new SplitSwatch(fields_.entries.value(index).value<QColor>());
}

void PopupMenuButton::rebuild() {
  // setFields may come from a handler of the trigger itself.
  retire(trigger_);
  auto* arrowBox = new ArrowBox;
  // A new arrow starts pointing down, so a rebuild while the menu is open has to hand it the
  // state.
  arrowBox->setUp(open_);
  arrow_ = arrowBox;

  // The view may be missing or may return null; each mode below then makes its own from the
  // entries.
  QWidget* current = fields_.currentItem ? fields_.currentItem(index_) : nullptr;
  ButtonFields b;
  b.type = ButtonType::simple;
  b.onChoose = [this] { showButtonMenu(); };
  b.radius = fields_.radius;
  if (fields_.isSplit) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(current ? current : splitEntry(index_), 1);
    l->addWidget(arrowBox);
    b.child = row;
    b.padding = QMarginsF();
    b.gap = 0;
    b.align = ButtonAlign::right;
  } else {
    // value() gives an empty variant for an index outside the list, so the trigger then shows
    // empty text.
    if (!current) current = new Text(fields_.entries.value(index_).toString());
    auto* centred = new QWidget;
    auto* l = new QHBoxLayout(centred);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(current, 0, Qt::AlignCenter);
    b.label = centred;
    b.icon = arrowBox;
    b.padding = QMarginsF(12, 0, 0, 0);
    b.width = 56;
    b.gap = -1;
    b.align = ButtonAlign::right;
  }
  trigger_ = new Button(b, this);
  trigger_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown.
  trigger_->show();
  // The size hint comes from the trigger, so a surrounding layout has to ask for it again.
  updateGeometry();
}

void PopupMenuButton::setOpen(bool open) {
  open_ = open;
  if (auto* arrow = static_cast<ArrowBox*>(arrow_.data())) arrow->setUp(open);
}

bool PopupMenuButton::arrowIsUp() const {
  auto* arrow = static_cast<ArrowBox*>(arrow_.data());
  return arrow && arrow->isUp();
}

void PopupMenuButton::showButtonMenu() {
  QWidget* overlay = window();
  // The menu is placed in window coordinates, so the button's corner is mapped there first.
  const QPoint topLeft = mapTo(overlay, QPoint(0, 0));
  const double shift = menu_rules::anchorShift(fields_.isSplit, index_, height());
  const QRectF anchor = QRectF(QPointF(topLeft), QSizeF(size())).translated(0, shift);
  QList<PopupMenuItem> items = fields_.itemBuilder ? fields_.itemBuilder() : QList<PopupMenuItem>{};
  // Returns before setOpen, so with nothing to show the arrow does not flip.
  if (items.isEmpty()) return;
  setOpen(true);
  MenuOptions o;
  o.constraints = fields_.constraints;
  o.position = RelativeRect::fromRect(anchor, QSizeF(overlay->size()));
  o.radius = fields_.menuRadius;
  o.isSplit = fields_.isSplit;
  o.initialValue = fields_.entries.value(index_);
  // The menu belongs to the window and can outlive this button; the callback does nothing once the
  // button is gone.
  QPointer<PopupMenuButton> self(this);
  menu_ = showMenu(this, std::move(items), o, [self](std::optional<QVariant> result) {
    if (!self) return;
    // Runs for a dismissal too, which leaves the index alone and does not call onSelected.
    self->setOpen(false);
    if (result) {
      // Set before onSelected, so an owner that asks for index() there sees the new choice. Equal
      // entries resolve to the first, and a value not in the list gives -1.
      self->index_ = static_cast<int>(self->fields_.entries.indexOf(*result));
      // Rebuilt on the next turn: the trigger may be the widget handling this event.
      QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
    }
    if (result && self->fields_.onSelected) self->fields_.onSelected(*result);
  });
}

// ---- Button factories --------------------------------------------------------------------------

PopupMenuButton* Button::dropdown(const QStringList& entries, int index, std::function<void(const QString&)> onSelected,
                                  double menuRadius, double buttonRadius) {
  PopupMenuButtonFields f;
  // The items below carry the same strings as values, which is how the chosen value is found again
  // in this list.
  for (const QString& s : entries) f.entries.append(s);
  f.initialValue = index;
  // Builds new Text widgets at each opening, because the menu takes ownership of them and destroys
  // them with itself.
  f.itemBuilder = [entries] {
    QList<PopupMenuItem> items;
    for (const QString& s : entries) {
      PopupMenuItem item;
      item.value = s;
      item.height = 24;
      TextFields t;
      t.text = s;
      t.textAlign = Qt::AlignCenter;
      item.child = new Text(t);
      items.append(item);
    }
    return items;
  };
  f.onSelected = [onSelected = std::move(onSelected)](const QVariant& v) {
    if (onSelected) onSelected(v.toString());
  };
  f.radius = buttonRadius;
  f.menuRadius = menuRadius;
  f.constraints.minWidth = 120;
  return new PopupMenuButton(std::move(f));
}

PopupMenuButton* Button::split(const QList<QColor>& entries, std::function<QWidget*(int)> currentItem, int index,
                               std::function<QList<PopupMenuItem>()> itemBuilder,
                               std::function<void(const QColor&)> onSelected, double menuRadius) {
  PopupMenuButtonFields f;
  for (const QColor& c : entries) f.entries.append(c);
  f.currentItem = std::move(currentItem);
  f.initialValue = index;
  // The items' values should be colours equal to those in entries, since the button finds its new
  // index by comparing them.
  f.itemBuilder = std::move(itemBuilder);
  f.onSelected = [onSelected = std::move(onSelected)](const QVariant& v) {
    if (onSelected) onSelected(v.value<QColor>());
  };
  f.radius = 8;
  f.isSplit = true;
  f.menuRadius = menuRadius;
  // A fixed 120 x 120 square. Three rows fill it exactly: 4 + 3 x 37.33 + 2 x 2 = 120, so nine
  // colours fit and a tenth makes the grid scroll.
  f.constraints = BoxConstraints{120, 120, 120, 120};
  return new PopupMenuButton(std::move(f));
}

}  // namespace kit
