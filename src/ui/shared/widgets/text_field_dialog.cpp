/*
 * Builds a modal card over the parent widget and hands the typed text to a callback. The button
 * and the Return key both lead to confirm(), which refuses an empty field and otherwise goes
 * through close() before calling back. The ways of cancelling call close() directly. closing_ is
 * set once and never cleared, so whichever path comes first ends the dialog and later calls do
 * nothing. An event filter on the parent keeps the barrier and the card fitted to it.
 */
#include "ui/shared/widgets/text_field_dialog.h"

#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "foundation/toast.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"

#include <QCoreApplication>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The alert card: surface-container-high, corners 28, padding 24.
class AlertPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = Theme::scheme();
    p.fillPath(kit::shapePath(QRectF(rect()), 28), s.surfaceContainerHigh);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }  // not a click on the barrier
};

}  // namespace

TextFieldDialog::TextFieldDialog(QWidget* parent, const QString& title, const QString& hintText,
                                 std::function<void(const QString&)> onConfirm)
    : QWidget(parent), onConfirm_(std::move(onConfirm)) {
  // This acts on QWidget::close(); the close() of this class hides that one by name and ends in
  // kit::retire instead.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  panel_ = new AlertPanel(this);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(new kit::Text(title, Typography::headlineSmall()));

  field_ = new QLineEdit(panel_);
  field_->setPlaceholderText(hintText);
  field_->setMinimumWidth(280);
  // The theme can move while the dialog is open (the colour follows the cover).
  auto paintField = [field = field_] {
    const auto& s = Theme::scheme();
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %1;"
                                        " background: transparent; color: %2; padding: 6px 0px; }")
                             .arg(s.onSurfaceVariant.name(QColor::HexArgb), s.onSurface.name(QColor::HexArgb)));
  };
  paintField();
  // With the field as the context object, the connection ends when the field is destroyed, so the
  // captured pointer is not used after that.
  connect(&Theme::instance(), &Theme::changed, field_, paintField);
  field_->setFont(Typography::bodyLarge().font());
  connect(field_, &QLineEdit::returnPressed, this, &TextFieldDialog::confirm);
  column->addWidget(field_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch();
  cancel_ = kit::Button::textx(QCoreApplication::translate("Shared", "取消"), [this] { close(); });
  confirm_ = kit::Button::textx(QCoreApplication::translate("Shared", "确定"), [this] { confirm(); });
  actions->addWidget(cancel_);
  actions->addWidget(confirm_);
  column->addLayout(actions);

  if (parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  kit::followTheme(this);
  place();
}

TextFieldDialog* TextFieldDialog::show(QWidget* context, const QString& title,
                                       std::function<void(const QString&)> onConfirm, const QString& hintText) {
  auto* dialog = new TextFieldDialog(context->window(), title, hintText, std::move(onConfirm));
  // Has to be read before the field takes the focus below, or close() would give the focus back to
  // the wrong widget.
  dialog->previousFocus_ = QApplication::focusWidget();
  // Qualified because the static show() of this class hides the inherited one.
  dialog->QWidget::show();
  dialog->raise();
  dialog->field_->setFocus(Qt::PopupFocusReason);
  return dialog;
}

void TextFieldDialog::place() {
  // The card is at least 312 wide unless that leaves less than 40 on either side. A dialog 1000
  // wide puts a 312 card at x 344; one 300 wide narrows it to 220 at x 40. Below 80 the width
  // stops at 0 instead of going negative.
  const QSize hint = panel_->sizeHint().expandedTo(QSize(312, 0));
  const QSize size(std::min(hint.width(), std::max(0, width() - 80)), hint.height());
  panel_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void TextFieldDialog::confirm() {
  if (closing_) return;
  const QString text = field_->text();
  if (text.isEmpty()) {
    Toast::showFailure(QCoreApplication::translate("Shared", "请输入歌单名称"), kNoticeMs);
    return;
  }
  // The callback and the text are local copies, so the call below needs nothing from the dialog
  // once close() has retired it. The callback therefore runs with the dialog hidden and closed()
  // already emitted.
  auto callback = onConfirm_;
  close();
  if (callback) callback(text);
}

void TextFieldDialog::close() {
  if (closing_) return;
  closing_ = true;
  hide();
  // A QPointer, so a widget destroyed while the dialog was open reads as null and is skipped.
  if (previousFocus_) previousFocus_->setFocus(Qt::PopupFocusReason);
  Q_EMIT closed();
  // Closed from inside its own buttons' clicks and key presses.
  kit::retire(this);
}

void TextFieldDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 138));  // the modal barrier, black at 54 %
}

void TextFieldDialog::mousePressEvent(QMouseEvent*) { close(); }  // a click off the card

void TextFieldDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TextFieldDialog::eventFilter(QObject* watched, QEvent* event) {
  // The dialog is a plain child outside any layout, so nothing else resizes it with its parent.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  return QWidget::eventFilter(watched, event);
}
