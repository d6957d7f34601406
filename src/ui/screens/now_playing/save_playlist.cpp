/*
 * Offers a button that opens a small name field and stores the current queue under the name typed
 * there. SaveListWidget holds the button and runs two animations; SaveListField lies on the window
 * itself, is found through the shared overlay entry, and is sized by place() as the animation
 * steps. Return stores the queue and closes the field, while the pointer leaving it discards the
 * text and closes it. While the button exists both ways go through dismiss(), which removes the
 * entry, reports the end of the hover and runs the animations back.
 */
#include "ui/screens/now_playing/save_playlist.h"

#include "ui/shared/widgets/overlay_entry.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/text_style.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "foundation/unattended.h"
#include "ui/shared/supply/radius.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace save_playlist {

// Holds the field, at most one: click() builds a new one only when this reads null. The QPointer
// turns null by itself when the field is destroyed, for instance with its window.
lumo::StateProvider<QPointer<QWidget>>& savelistOverlayEntryProvider() {
  static lumo::StateProvider<QPointer<QWidget>> provider{[] { return QPointer<QWidget>(); }};
  return provider;
}

// The height grows with t in both cases, the width only while moving. With a window of 1200, a
// play width of 400 and t = 0.5 the field starts at x = 900 and is 24 high, and 140 wide while
// moving or 280 otherwise.
QRectF fieldGeometry(double windowWidth, double playWidth, double t, bool moving) {
  const double width = moving ? (playWidth - 120) * t : playWidth - 120;
  return QRectF(windowWidth - playWidth + 100, 106, width, 48 * t);
}

}  // namespace save_playlist

using save_playlist::savelistOverlayEntryProvider;

// ---------------------------------------------------------------------------
// The field

SaveListField::SaveListField(SaveListWidget* button, QWidget* overlay) : QWidget(overlay), button_(button) {
  setObjectName(QStringLiteral("saveListField"));
  setMouseTracking(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 2, 8, 2);
  column->setSpacing(0);
  auto* label = new QLabel(QCoreApplication::translate("Queue", "保存歌单"));
  label->setFont(scaledFont(label->font(), 0.8));
  field_ = new QLineEdit;
  field_->setPlaceholderText(QCoreApplication::translate("Queue", "歌单名称"));
  field_->setFrame(false);
  field_->setTextMargins(0, 0, 0, 0);
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
  // The line edit receives its own mouse events, so its Enter and moves are watched through the
  // filter.
  field_->installEventFilter(this);
  column->addWidget(label);
  column->addWidget(field_);
  connect(field_, &QLineEdit::returnPressed, this, &SaveListField::confirm);
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SaveListField::place(double t, bool moving) {
  QWidget* overlay = parentWidget();
  const QRectF r = save_playlist::fieldGeometry(overlay->width(), lumo::playWidthProvider().read(), t, moving);
  setGeometry(r.toRect());
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setOpacity(t);
  // Stays hidden until 48 * t reaches 1, at t of about 0.021.
  setVisible(r.height() >= 1);
  raise();
}

void SaveListField::confirm() {
  // Stored as typed: an empty or padded name is the user's choice.
  const QString name = field_->text();
  lumo::unattended(library::database().insertCategory(name, lumo::playListProvider().read()),
                   QStringLiteral("save the queue as a track list"));
  // The field closes without looking at the outcome of the insert.
  field_->clear();
  leave();
}

void SaveListField::leave() {
  // Goes through the button when there is one, so that its animation and hover state are reset
  // too.
  if (button_) button_->dismiss();
  else overlay::removeEntry(savelistOverlayEntryProvider());
}

void SaveListField::enterEvent(QEnterEvent*) { Debouncer::cancel(); }

bool SaveListField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) Debouncer::cancel();
  return QWidget::eventFilter(watched, event);
}

// Moving onto the label or the line edit inside sends no Leave here, so this runs when the pointer
// leaves the field as a whole.
void SaveListField::leaveEvent(QEvent*) {
  field_->clear();
  leave();
}

void SaveListField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = radiusWidtProvider().read() / 2;
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -2);
  kit::paintShadow(p, kit::shapePath(r, radius), 2, Theme::scheme().shadow);
  p.fillPath(kit::shapePath(r, radius), Theme::scheme().surface);
}

// ---------------------------------------------------------------------------
// The button

SaveListWidget::SaveListWidget(std::function<void(bool)> onHover, QWidget* parent)
    : QWidget(parent), onHover_(std::move(onHover)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = kit::Button::icono(Icons::ballotOutlined, [this] { click(); });
  button_->setObjectName(QStringLiteral("saveButton"));
  button_->installEventFilter(this);
  layout->addWidget(button_);
  for (QVariantAnimation* a : {&size_, &moving_}) {
    a->setStartValue(0.0);
    a->setEndValue(1.0);
  }
  connect(&size_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    if (auto* field = qobject_cast<SaveListField*>(savelistOverlayEntryProvider().read().data()))
      field->place(value_, isMoving());
  });
  // Settles the field at its full resting width once the run reaches its end. A run cut short by
  // stop() does not emit finished.
  connect(&moving_, &QVariantAnimation::finished, this, [this] {
    if (auto* field = qobject_cast<SaveListField*>(savelistOverlayEntryProvider().read().data()))
      field->place(value_, false);
  });
}

void SaveListWidget::run() {
  // Both controllers move together, each from where it stands.
  for (QVariantAnimation* a : {&size_, &moving_}) {
    // A click in mid-run turns back from the present value: closing at 0.4 runs from 0.4 to 0.
    const double at = a == &size_ ? value_ : (a->currentValue().isValid() ? a->currentValue().toDouble() : 0.0);
    a->stop();
    a->setDuration(std::max(1, currentDurationValue()));
    a->setStartValue(at);
    a->setEndValue(open_ ? 1.0 : 0.0);
    a->start();
  }
}

void SaveListWidget::click() {
  if (!open_) {
    if (onHover_) onHover_(true);
    open_ = true;
    auto& entry = savelistOverlayEntryProvider();
    // A second click only shrinks the field and leaves the entry set, so a third one grows the
    // same field again.
    if (!entry.read()) {
      auto* field = new SaveListField(this, window());
      entry.set(QPointer<QWidget>(field));
      field->place(value_, true);
      // place() hides the field while value_ is near 0, so it is shown explicitly before it gets
      // the focus.
      field->show();
      field->field()->setFocus();
    }
  } else {
    open_ = false;
  }
  run();
}

void SaveListWidget::dismiss() {
  // From inside the field's own Leave or Return.
  overlay::removeEntry(savelistOverlayEntryProvider());
  if (onHover_) onHover_(false);
  open_ = false;
  // Runs even with the entry removed, to bring value_ back to 0 for the next opening.
  run();
}

bool SaveListWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == button_) {
    if (event->type() == QEvent::Enter) {
      if (onHover_) onHover_(true);
      Debouncer::cancel();
    } else if (event->type() == QEvent::Leave) {
      // With a field present, leaving the button does not close it: the pointer may be on its way
      // to the field, whose own Leave does.
      if (!savelistOverlayEntryProvider().read()) dismiss();
    }
  }
  return QWidget::eventFilter(watched, event);
}
