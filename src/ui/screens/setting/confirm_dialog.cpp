/*
 * Covers the whole window of `context` with a child widget and keeps a card centred in it. The
 * constructor builds the card, puts an event filter on that window, then places, shows and focuses
 * the dialog; each later resize of the window comes back through the filter to `place`. "取消",
 * Escape and a press outside the card meet in `close`, which takes the filter off before it
 * retires the dialog.
 */
#include "ui/screens/setting/confirm_dialog.h"

#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget* context, const QString& title, const QString& message,
                             std::function<void()> onConfirm)
    : QWidget(context->window()) {
  setObjectName(QStringLiteral("confirmDialog"));
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("confirmCard"));
  card_->setFixedWidth(340);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(24, 24, 16, 12);
  column->setSpacing(12);
  auto* heading = new kit::Text(title, TextStyles::userTitle());
  heading->setObjectName(QStringLiteral("confirmTitle"));
  column->addWidget(heading);
  if (!message.isEmpty()) {
    TextFields f;
    f.text = message;
    f.style = TextStyles::searchRecent();
    auto* line = new kit::Text(f);
    line->setObjectName(QStringLiteral("confirmMessage"));
    column->addWidget(line);
  }
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = kit::Button::textx(QCoreApplication::translate("Settings", "确定"), std::move(onConfirm));
  ok->setObjectName(QStringLiteral("confirmButton"));
  auto* cancel = kit::Button::textx(QCoreApplication::translate("Settings", "取消"), [this] { close(); });
  cancel->setObjectName(QStringLiteral("cancelButton"));
  row->addWidget(ok);
  row->addWidget(cancel);
  column->addLayout(row);
  card_->adjustSize();
  parentWidget()->installEventFilter(this);
  place();
  show();
  raise();
  // Key presses reach `keyPressEvent` only with the focus here or on a child that ignores the key,
  // so Escape depends on this.
  setFocus();
}

void ConfirmDialog::close() {
  // Its host's resizes would place it after it left.
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  // Closed from inside its own buttons' clicks, presses and key presses.
  kit::retire(this);
}

void ConfirmDialog::place() {
  setGeometry(parentWidget()->rect());
  // The card is 340 wide, so a wrapped message needs the height for that width. The layout answers
  // -1 when nothing in it depends on the width; the size hint is used then.
  card_->setFixedHeight(card_->layout()->heightForWidth(card_->width()) > 0
                            ? card_->layout()->heightForWidth(card_->width())
                            : card_->sizeHint().height());
  card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

bool ConfirmDialog::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Resize) place();
  // False lets the window handle its own events, the resize included.
  return false;
}

void ConfirmDialog::mousePressEvent(QMouseEvent* e) {
  // Presses that the card's widgets ignore arrive here too, so the position decides. `card_` is a
  // direct child, so both sides use the dialog's coordinates.
  if (!card_->geometry().contains(e->position().toPoint())) close();
}

void ConfirmDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) close();
}

void ConfirmDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0, 0, 0, 0x8a));
  QPainterPath card;
  card.addRoundedRect(QRectF(card_->geometry()), 20, 20);
  p.fillPath(card, Theme::scheme().surfaceContainerHigh);
}
