/*
 * Builds the context menu and runs the card that opens from its hover entry. Entering that entry
 * starts an asynchronous read of the track lists; when it ends, the card is placed from the
 * anchor's position in the window and stored in the shared overlay state. Leaving the entry or the
 * card schedules a close in the Debouncer, and entering the card or typing in it cancels that.
 * Choosing a list starts the write, then closes the card and the menu.
 */
#include "ui/shared/widgets/popup_menu.h"

#include "foundation/log.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "foundation/toast.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QAction>
#include <QCoroTask>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace popup_menu {

namespace {

// The x values count back from the anchor's right edge. A card 156 wide spans W - 193 to W - 37
// with kProbeX, and W - 300 to W - 144 with kFarX.
constexpr double kProbeX = 193, kProbeY = 10, kFarX = 300;

// Rounds halves away from zero.
long roundAway(double v) { return std::lround(v); }

// The entry's icon, in the theme's secondary colour as it is when painted:
// an open menu follows a theme change.
class MenuIcon : public QWidget {
 public:
  explicit MenuIcon(const IconData& icon) : icon_(icon) {
    setFixedSize(20, 20);
    kit::followTheme(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(QRectF(rect()), icons::render(icon_, 20, Theme::scheme().secondary, devicePixelRatioF()));
  }

 private:
  IconData icon_;
};

// The room an entry's text has: the menu's fixed width less the menu's and
// the entry's padding (8 each side, each), the icon and the gap after it.
constexpr int kEntryTextRoom = int(popup_menu::kMenuWidth) - 16 - 16 - 20 - 4;

// One line in the fixed width: a longer text (English ones can be) ends in
// an ellipsis and the whole of it is the entry's tooltip.
QWidget* iconTextRow(const IconData& icon, const QString& text) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(new MenuIcon(icon));
  TextFields f;
  f.text = text;
  f.style = TextStyles::audioPopupMenu();
  f.overflow = TextOverflow::ellipsis;
  f.maxLines = 1;
  auto* label = new kit::Text(std::move(f));
  label->setObjectName(QStringLiteral("menuEntryText"));
  // The room is 142 - 16 - 16 - 20 - 4 = 86 pixels. The text is measured in the label's own font,
  // so the tooltip is set for the texts that get cut.
  if (QFontMetrics(TextStyles::audioPopupMenu().font()).horizontalAdvance(text) > kEntryTextRoom)
    row->setToolTip(text);
  l->addWidget(label, 1);
  return row;
}

// The card's name field: its border, leading icon and text colour come from
// the theme when painted, so the open card follows a theme change.
class NameField : public QLineEdit {
 public:
  explicit NameField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Keeps the typed text clear of the icon that paintEvent draws in the left 32 pixels.
    setTextMargins(kIconBox, 0, 4, 0);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, QColor(158, 158, 158));
    setPalette(pal);
    kit::followTheme(this);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const auto& s = Theme::scheme();
    // Only a real change is set: setting the palette schedules a repaint.
    if (palette().color(QPalette::Text) != s.onSurface) {
      QPalette pal = palette();
      pal.setColor(QPalette::Text, s.onSurface);
      setPalette(pal);
    }
    // The base class paints the text first; the border and the icon then go on top of it.
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border = s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary;
    // The corner follows the app's radius less 4 and stops at zero: 12 gives 8, 3 gives 0.
    const double r = std::max(0.0, luRadius() - 4);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1 wide outline wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const double side = 20;
    p.drawImage(QRectF((kIconBox - side) / 2, (height() - side) / 2, side, side),
                icons::render(Icons::editNote, side, s.onSurfaceVariant, devicePixelRatioF()));
  }

 private:
  static constexpr int kIconBox = 32;
};

// A write nobody waits for: its failure is logged, not lost.
QCoro::Task<> addToList(QString name, QList<Audio> audios) {
  try {
    co_await library::database().insertCategory(std::move(name), std::move(audios));
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("Adding tracks to a track list failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

void closeCard() { search_widget::removeOverlayEntry(); }

// The card: a name field over the user's track lists.
class TrackListCard : public QWidget {
 public:
  TrackListCard(QWidget* overlay, const QList<Category>& lists, QList<Audio> audios)
      : QWidget(overlay), audios_(std::move(audios)) {
    setAttribute(Qt::WA_Hover);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    field_ = new NameField(content);
    field_->setFixedHeight(36);
    field_->setPlaceholderText(QCoreApplication::translate("Shared", "请输入"));
    QFont font = field_->font();
    font.setPixelSize(12);
    field_->setFont(font);
    QObject::connect(field_, &QLineEdit::textChanged, field_, [] { Debouncer::cancel(); });  // typing keeps the card
    QObject::connect(field_, &QLineEdit::returnPressed, field_, [this] { submit(field_->text()); });
    column->addWidget(field_);

    auto* listHost = new QWidget;
    auto* listColumn = new QVBoxLayout(listHost);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (const Category& list : lists) {
      const QString name = list.name.value_or(QString());
      ListTileFields t;
      t.dense = true;
      t.radius = 6;
      t.title = new kit::Text(name);
      // The name is captured by value because the record belongs to the caller's list, which does
      // not live as long as the tile.
      t.onTap = [this, name] { choose(name); };
      auto* tile = new kit::ListTile(t);
      tiles_.append(tile);
      listColumn->addWidget(tile);
    }
    // Takes up the spare height, so that a few tiles stay together at the top.
    listColumn->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(listHost);
    scroll->viewport()->setAutoFillBackground(false);
    listHost->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    kit::Card::Fields cf;
    cf.child = content;
    cf.margin = QMarginsF();
    auto* card = new kit::Card(cf, this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(card);
    // cardPlacement reckons with this same size when it keeps the card inside the window.
    resize(kCardSize.toSize());
  }

  QLineEdit* field() const { return field_; }
  QList<kit::ListTile*> tiles() const { return tiles_; }

  void submit(const QString& name) {
    // Refused like the rename dialog: a list needs a name.
    if (name.isEmpty()) {
      Toast::showFailure(QCoreApplication::translate("Shared", "请输入歌单名称"), 4000);
      return;
    }
    choose(name);
  }

 protected:
  void enterEvent(QEnterEvent* e) override {
    Debouncer::cancel();  // the 100 ms close the entry scheduled does not run
    QWidget::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    // The delay gives the pointer time to come back, as enterEvent cancels the close.
    Debouncer::call(closeCard, 300);
    QWidget::leaveEvent(e);
  }

 private:
  void choose(const QString& name) {
    addToList(name, audios_);
    // The overlay is fetched before the card closes, and nothing of the card is used after
    // closeCard(). The QPointer covers the window going away in between.
    QPointer<QWidget> overlay = parentWidget();
    closeCard();
    if (overlay) kit::closeTopMenu(overlay);
  }

  QList<Audio> audios_;
  QLineEdit* field_ = nullptr;
  QList<kit::ListTile*> tiles_;
};

// The arguments are held by value across the wait, and the anchor by QPointer because it can be
// destroyed before the lists arrive. A failed read opens no card.
QCoro::Task<> showCard(QPointer<QWidget> anchor, QList<Audio> audios, std::optional<QPointF> offset) {
  QList<Category> lists;
  try {
    lists = co_await library::database().getCategorys();
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("Reading the track lists failed: %1").arg(QString::fromUtf8(e.what())));
    co_return;
  }
  if (!anchor) co_return;
  QWidget* overlay = anchor->window();
  const double W = anchor->width();
  // The probe is mapped to window coordinates because cardPlacement compares it with the window's
  // size; the offset that comes back is relative to the anchor and is mapped in turn.
  const QPointF probe = anchor->mapTo(overlay, QPointF(W - kProbeX, kProbeY));
  const CardPlacement placed = cardPlacement(QSizeF(overlay->size()), W, probe);
  // An offset from the caller replaces the computed one whole, including its upward shift at the
  // window's bottom.
  const QPointF o = offset.value_or(placed.offset);
  const QPointF position = anchor->mapTo(overlay, o);
  static const char* words[] = {"left", "centre", "right"};
  Log::d(QStringLiteral(" --- %1 %2个 %3").arg(placed.c).arg(placed.n).arg(QString::fromUtf8(words[static_cast<int>(placed.side)])));
  Log::d(QStringLiteral("position: (%1, %2)").arg(position.x()).arg(position.y()));

  // Removal comes after the wait, with no other wait before the new card is stored. If two reads
  // overlap, the later one to finish removes the card of the earlier.
  search_widget::removeOverlayEntry();
  auto* card = new TrackListCard(overlay, lists, std::move(audios));
  card->move(position.toPoint());
  card->show();
  card->raise();
  card->field()->setFocus(Qt::PopupFocusReason);
  search_widget::overlayEntryProvider().set(QPointer<QWidget>(card));
}

// "收藏到歌单": opens the card while the pointer rests on it.
class HoverRow : public QWidget {
 public:
  HoverRow(QWidget* anchor, QList<Audio> audios, std::optional<QPointF> offset)
      : anchor_(anchor), audios_(std::move(audios)), offset_(offset) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(iconTextRow(Icons::playlistAdd, QCoreApplication::translate("Shared", "收藏到歌单")));
    setAttribute(Qt::WA_Hover);
  }
  // The overlay state is shared with other panels, so `opened_` keeps a row the pointer did not
  // enter from closing one of them.
  ~HoverRow() override {
    // A row that goes away with its menu is left by the pointer too.
    if (opened_ && openCard()) Debouncer::call(closeCard, 100);
  }

 protected:
  void enterEvent(QEnterEvent* e) override {
    opened_ = true;
    // The task is not awaited; the card appears whenever the read ends.
    showCard(anchor_, audios_, offset_);
    QWidget::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    // The 100 ms let the pointer cross from the entry to the card, whose enterEvent cancels the
    // close.
    Debouncer::call(closeCard, 100);
    QWidget::leaveEvent(e);
  }

 private:
  QPointer<QWidget> anchor_;
  QList<Audio> audios_;
  std::optional<QPointF> offset_;
  bool opened_ = false;
};

}  // namespace

// Picks the side by counting anchor-wide columns. With W = 200 in a 1200 wide window n is 6: a
// probe at x = 107 gives c = 0.535, which rounds to 1, below 3, so left; one at 707 gives 3.535,
// which rounds to 4, so right.
CardPlacement cardPlacement(QSizeF overlay, double W, QPointF probe) {
  CardPlacement r;
  // An anchor of no width would divide by zero; n and c stay 0 instead, and the comparison 0 >= 0
  // then yields the right side.
  r.n = W > 0 ? static_cast<int>(std::floor(overlay.width() / W)) : 0;
  r.c = W > 0 ? probe.x() / W : 0;
  const bool odd = r.n % 2 == 1;
  // Only an odd count has a middle column: in a window 1000 wide with W = 200, n is 5, and a probe
  // at 407 gives c = 2.035, whose ceiling 3 equals that of 2.5.
  if (odd && std::ceil(r.c) == std::ceil(r.n / 2.0)) r.side = CardSide::middle;
  else if (roundAway(r.c) >= roundAway(r.n / 2.0)) r.side = CardSide::right;
  else r.side = CardSide::left;
  // The side names where the anchor is, not where the card goes: left puts the card further right,
  // while middle and right share the far offset.
  r.offset = r.side == CardSide::left ? QPointF(W - kProbeX, kProbeY) : QPointF(W - kFarX, 0);
  // In a window 600 high a probe at y = 400 gives 400 + 276 - 600 = 76, so the card moves up by
  // 76. On the left side its bottom then meets the window's edge.
  const double overflow = probe.y() + kCardSize.height() - overlay.height();
  if (overflow > 0) r.offset.ry() -= overflow;
  return r;
}

QWidget* openCard() { return search_widget::overlayEntryProvider().read(); }

kit::MenuRoute* showPopupMenu(QWidget* context, QList<kit::PopupMenuItem> entries,
                              std::function<void(std::optional<int>)> onResult, double height) {
  QWidget* overlay = context->window();
  const QPointF topLeft = context->mapTo(overlay, QPointF(0, height));
  // The rectangle keeps the anchor's size and only shifts: for an anchor 40 high, 28 covers y from
  // 28 to 68, and -24 covers -24 to 16.
  const QPointF bottomRight = context->mapTo(overlay, QPointF(context->width(), context->height() + height));
  kit::MenuOptions o;
  o.constraints = BoxConstraints{kMenuWidth, 0, kMenuWidth, std::nullopt};
  o.position = RelativeRect::fromRect(QRectF(topLeft, bottomRight), QSizeF(overlay->size()));
  o.radius = luRadius() / 2;
  return kit::showMenu(context, std::move(entries), o, [onResult = std::move(onResult)](std::optional<QVariant> v) {
    if (!onResult) return;
    // An empty optional stands for a dismissed menu, so an entry numbered 0 stays distinct from
    // it.
    onResult(v ? std::optional<int>(v->toInt()) : std::nullopt);
  });
}

kit::PopupMenuItem dropdownMenuEntry(QWidget*, int value, const IconData& icon, const QString& text,
                                     std::function<void()> onTap) {
  kit::PopupMenuItem item;
  item.value = value;
  item.onTap = std::move(onTap);
  item.height = 24;
  // kEntryTextRoom counts on these 8 pixels at each side; change them here and in the hover entry
  // only together with it.
  item.padding = QMarginsF(8, 4, 8, 4);
  item.child = iconTextRow(icon, text);
  return item;
}

kit::PopupMenuItem dropdownHoverEntry(QWidget* context, int value, QList<Audio> audios, std::optional<QPointF> offset) {
  kit::PopupMenuItem item;
  item.value = value;
  item.height = 24;
  item.padding = QMarginsF(8, 4, 8, 4);
  // The row gets the menu's own context as its anchor, so the card is placed against the control
  // that opened the menu, not against the row.
  item.child = new HoverRow(context, std::move(audios), offset);
  return item;
}

}  // namespace popup_menu
