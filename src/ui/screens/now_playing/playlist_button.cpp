/*
 * Opens and closes a queue panel that grows sideways over the window. A click flips the open flag,
 * creates the panel as a child of the window if the provider holds none, and starts the animation.
 * Each tick hands its value to the panel's `place`, which derives geometry, opacity and content
 * from it. The button looks the panel up in the provider each time, so once the panel is gone the
 * ticks move only the button's own value.
 */
#include "ui/screens/now_playing/playlist_button.h"

#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/retire.h"
#include "ui/screens/now_playing/playlist_view.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/widgets/overlay_entry.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace playlist_button {

lumo::StateProvider<QPointer<QWidget>>& playlistOverlayEntryProvider() {
  static lumo::StateProvider<QPointer<QWidget>> provider{[] { return QPointer<QWidget>(); }};
  return provider;
}

// Only the width depends on t. With anchorX 100, height 800, playWidth 300 and t 0.5 the panel
// stands at (142, 48) and measures 168 x 704.
QRectF entryGeometry(double anchorX, double windowHeight, double playWidth, double t) {
  return QRectF(anchorX + 42, 48, (playWidth + 36) * t, windowHeight - 96);
}

void removeOverlay() { overlay::removeEntry(playlistOverlayEntryProvider()); }

}  // namespace playlist_button

using playlist_button::playlistOverlayEntryProvider;

// ---------------------------------------------------------------------------
// The panel

PlaylistOverlayEntry::PlaylistOverlayEntry(PlaylistButton* button, QPointF anchor, QWidget* overlay)
    : QWidget(overlay), button_(button), anchor_(anchor) {
  setObjectName(QStringLiteral("playlistOverlay"));
  setMouseTracking(true);
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("playlistOverlayCard"));
  card_->hide();
  auto* layout = new QVBoxLayout(card_);
  layout->setContentsMargins(8, 0, 8, 0);
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PlaylistOverlayEntry::place(double t, bool completed) {
  t_ = t;
  QWidget* overlay = parentWidget();
  const QRectF r = playlist_button::entryGeometry(anchor_.x(), overlay->height(), lumo::playWidthProvider().read(), t);
  setGeometry(r.toRect());
  // The cast is unchecked: the effect set in the constructor must stay an opacity effect.
  static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(t);
  // The queue only once grown; a plain box while it moves.
  if (completed && !queue_) {
    queue_ = new PlayView;
    queue_->installEventFilter(this);
    card_->layout()->addWidget(queue_);
  }
  if (!completed && queue_) {
    // Closing starts from inside the panel's own Leave.
    kit::retire(queue_);
    queue_ = nullptr;
  }
  completed_ = completed;
  card_->setGeometry(rect());
  card_->setVisible(completed);
  setVisible(r.width() >= 1);
  raise();
  update();
}

void PlaylistOverlayEntry::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = radiusWidtProvider().read() / 2;
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -2);
  if (completed_) kit::paintShadow(p, kit::shapePath(r, radius), 2, Theme::scheme().shadow);
  p.fillPath(kit::shapePath(r, radius), Theme::scheme().surface);
}

void PlaylistOverlayEntry::enterEvent(QEnterEvent*) { Debouncer::cancel(); }

// Returns false so that the queue still gets the events watched here.
bool PlaylistOverlayEntry::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) Debouncer::cancel();
  return false;
}

void PlaylistOverlayEntry::leaveEvent(QEvent*) {
  // A panel that is still moving ignores the pointer, so a leave during the shrink does not start
  // another close.
  if (!completed_) return;
  // With the button destroyed nothing is left to animate the shrink, so the panel goes at once.
  if (button_) button_->dismiss();
  else playlist_button::removeOverlay();
}

// ---------------------------------------------------------------------------
// The button

PlaylistButton::PlaylistButton(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ImageFields icon;
  icon.icon = Icons::listBulleted;  // in the button's primary, which follows the theme
  ButtonFields f;
  f.type = ButtonType::simple;
  f.padding = QMarginsF(0, 0, 0, 0);
  f.backgroundColor = QColor(Qt::white);
  f.child = new kit::Image(icon);
  f.onChoose = [this] { click(); };
  button_ = new kit::Button(std::move(f));
  button_->setObjectName(QStringLiteral("playlistButton"));
  layout->addWidget(button_);
  controller_.setStartValue(0.0);
  controller_.setEndValue(1.0);
  connect(&controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    if (auto* e = qobject_cast<PlaylistOverlayEntry*>(playlistOverlayEntryProvider().read().data()))
      e->place(value_, false);
  });
  // Ticks place the panel as moving even at 1.0; only this last call can complete it, and only if
  // it was not told to close meanwhile.
  connect(&controller_, &QVariantAnimation::finished, this, [this] {
    if (auto* e = qobject_cast<PlaylistOverlayEntry*>(playlistOverlayEntryProvider().read().data()))
      e->place(value_, open_ && value_ >= 1.0);
  });
}

int PlaylistButton::durationMs() const { return currentDurationValue() / 3 + 100; }

// Starts at the current value, so a click mid-way turns the panel round without a jump. The
// duration is the full one however short the way left.
void PlaylistButton::run() {
  controller_.stop();
  controller_.setDuration(durationMs());
  controller_.setStartValue(value_);
  controller_.setEndValue(open_ ? 1.0 : 0.0);
  controller_.start();
}

void PlaylistButton::click() {
  if (open_) {
    dismiss();
    return;
  }
  open_ = true;
  // Reopening within the 200 ms keeps the shrinking panel; a removal still pending would take it
  // away while it grows again.
  removal_.stop();
  auto& entry = playlistOverlayEntryProvider();
  if (!entry.read()) {
    QWidget* overlay = window();
    // Taken once, in window coordinates because the panel is the window's child; `place` reuses it
    // for the panel's whole life.
    const QPointF anchor = mapTo(overlay, QPoint(0, 0));
    auto* panel = new PlaylistOverlayEntry(this, anchor, overlay);
    entry.set(QPointer<QWidget>(panel));
    panel->place(value_, false);
    panel->show();
  }
  run();
}

void PlaylistButton::dismiss() {
  // Cleared before `run`, which picks its end value from the flag.
  open_ = false;
  run();
  removal_.start(playlist_button::kRemoveAfterMs, [] { playlist_button::removeOverlay(); });
}
