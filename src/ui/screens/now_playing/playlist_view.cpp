/*
 * Turns mouse gestures on the play queue into queue changes and paints the result. A press that
 * travels far enough becomes a drag; takeDrag turns the pointer's position into hover state,
 * paintEvent draws the preview from it, and a drop runs through dropPayload into applyDrop, which
 * edits the rows on screen before it calls play_service. PlayView sits around that list: takeQueue
 * hands it each new queue, and eventFilter turns enter and leave events on the header buttons into
 * delayed calls of setShown and setHovered. The hover fields outlive a single event, so whoever
 * ends a drag must clear them.
 */
#include "ui/screens/now_playing/playlist_view.h"

#include "ui/kit/retire.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "ui/screens/now_playing/playlist_widget.h"
#include "ui/screens/now_playing/save_playlist.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kLocateStep = 64;
// The length of one run of the preview, whatever distance it covers: turning round at 0.4 also
// takes the full 100 ms.
constexpr int kPreviewMs = 100;

// Flutter's standard `ease`: cubic-bezier(0.25, 0.1, 0.25, 1).
QEasingCurve standardEase() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  return curve;
}

}  // namespace

// ---------------------------------------------------------------------------
// QueueListView

QueueListView::QueueListView(QWidget* parent)
    : RowListView(parent), model_(new RecordListModel<Audio>({}, this)) {
  setObjectName(QStringLiteral("queueList"));
  setModel(model_);
  // The delegate looks its rows up here instead of holding a copy. The pointer leads into the
  // model's own list, so it serves one paint and must not be kept past the next setRows; a row out
  // of range gives null, which the delegate skips.
  delegate_ = new QueueRowDelegate([this](int row) -> const Audio* {
    return row >= 0 && row < model_->rows().size() ? &model_->rows()[row] : nullptr;
  }, this);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::NoSelection);  // the selection is selectedProvider's
  // A right click on a row opens its menu; elsewhere it is the window's.
  GestureDetector::claimButtons(this, gestures::secondary, [this](const QPointF& global) {
    const int row = indexAt(viewport()->mapFromGlobal(global.toPoint())).row();
    return row >= 0 && row < rows().size();
  });
  // Our own drag and drop, not the model's (whose mode setter would turn
  // drops off again).
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);

  previewAnimation_.setDuration(kPreviewMs);
  connect(&previewAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Kept outside the animation because paintEvent reads it as the share grown so far and
    // animatePreview starts its next run from it.
    preview_ = v.toDouble();
    viewport()->update();
  });
  locating_.setDuration(300);
  locating_.setEasingCurve(standardEase());
  connect(&locating_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });

  // Rows repaint when what they show changes: the current track, the
  // selection, the playing indicator (only the rows on screen paint).
  auto repaint = [this](const auto&) { viewport()->update(); };
  // playingRow_ is a cache: the indicator handler below needs the row on each frame and would
  // otherwise search the queue by hash every time. It is refreshed here when the track changes and
  // in setRows when the rows do.
  lumo::playProvider().watch(this, [this](const Audio& current) {
    playingRow_ = indexByHash(rows(), current.hash);
    viewport()->update();
  });
  library::selectedProvider(MusicType::playlist).watch(this, repaint);
  // Each frame of the playing indicator repaints only its bars (a pixel
  // round them for their smoothed edges).
  connect(&play_wave::motion(), &play_wave::Motion::changed, this, [this] {
    if (playingRow_ < 0 || !isVisible()) return;
    const QRect r = visualRect(model_->index(playingRow_));
    if (!r.intersects(viewport()->rect())) return;
    viewport()->update(playlist_widget::indicatorBox(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1));
  });
  connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

// Replaces all rows but keeps the scroll position, since a queue change arrives as a whole new
// list and should not move the view. The playing row is looked up before the list is moved into
// the model; after the move `rows` can no longer be relied on.
void QueueListView::setRows(QList<Audio> rows) {
  const int scroll = verticalScrollBar()->value();
  playingRow_ = indexByHash(rows, lumo::playProvider().read().hash);
  model_->setRows(std::move(rows));
  verticalScrollBar()->setValue(scroll);
}

// Starts, moves or ends the drop preview. Drag-move events come in a stream for the same row, so a
// repeated row and payload return at once and leave the running growth alone. Row -1 or a null
// payload shrinks the preview.
void QueueListView::setHovering(int row, std::shared_ptr<TrackPayload> payload) {
  if (row == previewRow_ && payload == hoverPayload_) return;
  previewRow_ = row;
  hoverPayload_ = payload;
  hovering_.reset();
  if (row < 0 || !payload) {
    animatePreview(false);
    return;
  }
  // The preview shows the first track once the payload has it.
  payload->whenReady(this, [this, row, payload](const QList<Audio>& tracks) {
    // The tracks may come after the pointer has moved to another row or the drag has ended. Either
    // changes previewRow_ or hoverPayload_, so the late answer is dropped.
    if (previewRow_ != row || hoverPayload_ != payload || tracks.isEmpty()) return;
    hovering_ = tracks.first();
    animatePreview(true);
  });
}

// Emptying hovering_ makes paintEvent stop drawing the preview, while preview_ still runs down to
// 0 for the next start. Resetting hoverPayload_ also invalidates an answer still on its way from
// whenReady. previewRow_ stays as it was, so callers that end a drag set it to -1 themselves.
void QueueListView::clearHovering() {
  hovering_.reset();
  hoverPayload_.reset();
  animatePreview(false);
}

void QueueListView::animatePreview(bool forward) {
  previewAnimation_.stop();
  // From the present value, so a preview reversed at 0.5 shrinks from there instead of jumping to
  // full height first.
  previewAnimation_.setStartValue(preview_);
  previewAnimation_.setEndValue(forward ? 1.0 : 0.0);
  previewAnimation_.start();
}

void QueueListView::dropPayload(std::shared_ptr<TrackPayload> payload, int row) {
  if (!payload) return;
  // The row is the one under the pointer at the drop, even when the tracks
  // arrive later and the list has changed meanwhile.
  payload->whenReady(this, [this, row](const QList<Audio>& tracks) { applyDrop(tracks, row); });
}

void QueueListView::applyDrop(const QList<Audio>& tracks, int row) {
  // Done before the empty check, so that a drop without tracks takes the preview down too.
  clearHovering();
  previewRow_ = -1;
  if (tracks.isEmpty()) return;
  QList<Audio> copy = rows();
  // Only the first track enters the rows shown here; play_service receives the whole list.
  const Audio& t = tracks.first();
  if (row < 0 || row >= copy.size()) {
    // The free area: appended (a queued track moves to the end).
    copy.removeIf([&](const Audio& a) { return a == t; });
    copy.append(t);
    setRows(copy);
    play_service::addToPlaylist(tracks);
    return;
  }
  // Whole records: a track dragged in from another screen is another record
  // even when the queue holds the same track.
  const int a = int(copy.indexOf(t));
  // Removing the track from above the target moves the target up by one. In A B C D E, dropping B
  // (a = 1) on E (row = 4) leaves A C D E, so `before` becomes 3 and the result is A C D B E.
  // Moving upwards needs no correction: E dropped on B goes in at 1.
  int before = row;
  if (a >= 0) {
    copy.removeAt(a);
    if (a < row) --before;
  }
  copy.insert(before, t);
  setRows(copy);
  // The same corrected position as `before` (3 in the example), so play_service is told the place
  // the track already has on screen.
  const int k = (a >= 0 && a < row) ? row - 1 : row;
  play_service::addToPlaylist(tracks, k);
}

// The row leaves the list at once, and the same number then names it to play_service. A row
// outside the present list changes nothing in either place.
void QueueListView::dragEndedNowhere(int row) {
  QList<Audio> copy = rows();
  if (row < 0 || row >= copy.size()) return;
  copy.removeAt(row);
  setRows(copy);
  play_service::removeFromPlaylist(row);
}

void QueueListView::locate(int index) {
  locating_.stop();
  executeDelayedItemsLayout();  // rows set this turn count for the scroll range
  // The scroll range caps the far end: index 20 asks for 1280, which becomes 900 if the maximum is
  // 900. A list that fits the view has a maximum of 0 and stays put.
  const int target = std::clamp(index < 0 ? 0 : kLocateStep * index, 0, verticalScrollBar()->maximum());
  locating_.setStartValue(verticalScrollBar()->value());
  locating_.setEndValue(target);
  locating_.start();
}

// Only tracks dragged inside this program; files or text from elsewhere
// are refused.
template <typename Event>
static bool takeDrag(QueueListView* view, Event* e) {
  auto payload = track_payload::payloadOf(e->mimeData());
  if (!payload) {
    e->ignore();
    return false;
  }
  e->acceptProposedAction();
  // Over the free area indexAt gives row -1: the drag stays accepted, because a drop there
  // appends, but no preview is shown.
  view->setHovering(view->indexAt(e->position().toPoint()).row(), payload);
  return true;
}

void QueueListView::dragEnterEvent(QDragEnterEvent* e) { takeDrag(this, e); }

void QueueListView::dragMoveEvent(QDragMoveEvent* e) { takeDrag(this, e); }

void QueueListView::dragLeaveEvent(QDragLeaveEvent*) {
  previewRow_ = -1;
  clearHovering();
}

void QueueListView::dropEvent(QDropEvent* e) {
  auto payload = track_payload::payloadOf(e->mimeData());
  if (!payload) {
    e->ignore();
    return;
  }
  // This acceptance is what startRowDrag gets back as the result of its drag. Without it, a row
  // moved within the list would also be removed as released nowhere. It is given even if the
  // tracks are still to come.
  e->acceptProposedAction();
  dropPayload(payload, indexAt(e->position().toPoint()).row());
}

// The base class is left out, so a press starts none of the view's own selecting or dragging; it
// notes where a row drag might begin. Only the left button arms one.
void QueueListView::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  pressAt_ = e->position().toPoint();
  pressRow_ = indexAt(pressAt_).row();
}

void QueueListView::mouseMoveEvent(QMouseEvent* e) {
  if (pressed_ && pressRow_ >= 0 &&
      (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the drag starts, so that a release arriving afterwards does not count as a
    // click and toggle the selection.
    pressed_ = false;
    startRowDrag(pressRow_, pressAt_);
    return;
  }
  RowListView::mouseMoveEvent(e);
}

void QueueListView::mouseReleaseEvent(QMouseEvent* e) {
  const int row = indexAt(e->position().toPoint()).row();
  // A double click arrives as press, release, double click, release. mouseDoubleClickEvent does
  // not set pressed_, so the second release finds it false and the selection toggles once, not
  // twice.
  const bool wasPressed = std::exchange(pressed_, false);
  if (row < 0 || row >= rows().size()) return;
  const Audio track = rows()[row];
  if (e->button() == Qt::LeftButton && wasPressed) {
    auto& selection = library::selectedProvider(MusicType::playlist);
    if (playlist_widget::isSelected(track)) selection.set(std::nullopt);
    else selection.set(track);
  } else if (e->button() == Qt::RightButton) {
    // The menu hangs from the row's title.
    const QRect r = visualRect(model_->index(row));
    // 80 px is where paintRowWith starts the texts: a 16 px inset, the 48 px cover and a 16 px
    // gap.
    playlist_widget::showMenu(viewport(), QRect(r.left() + 80, r.top() + 8, r.width() - 140, 24), track, row);
  }
}

void QueueListView::mouseDoubleClickEvent(QMouseEvent* e) {
  const int row = indexAt(e->position().toPoint()).row();
  if (e->button() == Qt::LeftButton && row >= 0) play_service::playIndex(row);
}

void QueueListView::startRowDrag(int row, QPoint pressAt) {
  const Audio track = rows()[row];
  const QRect r = visualRect(model_->index(row));
  const auto& scheme = Theme::scheme();
  const double radius = radiusWidtProvider().read() - 4;
  const QImage card = playlist_widget::rowImage(track, row, lumo::playWidthProvider().read(),
                                                scheme.scrim.isValid() ? scheme.scrim : QColor(Qt::black), radius);
  // Qt deletes the drag object itself once the drag is over.
  auto* drag = new QDrag(this);
  drag->setMimeData(track_payload::mimeData(TrackPayload::ready({track})));
  drag->setPixmap(QPixmap::fromImage(card));
  // The press point measured within the row, so the card keeps the spot that was pressed under the
  // pointer.
  drag->setHotSpot(pressAt - r.topLeft());
  // The row's place stays empty while it is dragged.
  setRowHidden(row, true);
  // exec returns only when the drag has ended and handles events meanwhile, so this list's own
  // drag and drop handlers can run inside the call. An ignored result means that no target
  // accepted the row.
  const Qt::DropAction result = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  setRowHidden(row, false);
  if (result == Qt::IgnoreAction) dragEndedNowhere(row);
  clearHovering();
  previewRow_ = -1;
}

void QueueListView::paintEvent(QPaintEvent* e) {
  // The delegate knows the dirty part only during the base call. It is emptied afterwards, since
  // an empty rectangle stands for the whole row.
  delegate_->setDirty(e->rect());
  RowListView::paintEvent(e);
  delegate_->setDirty({});
  if (previewRow_ < 0 || !hovering_ || preview_ <= 0) return;
  // The preview of the dragged track grows above the row it would land before.
  const QRect r = visualRect(model_->index(previewRow_));
  const double h = playlist_widget::kRowHeight * preview_;
  const QRectF box(r.left(), r.top() - h, r.width(), h);
  const auto& scheme = Theme::scheme();
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = radiusWidtProvider().read() - 4;
  const QPainterPath shape = kit::shapePath(box, radius);
  p.fillPath(shape, scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary);
  p.setClipPath(shape);
  // The row is laid out at full height against the lower edge of the box and cut by the clip: at
  // preview_ 0.5 the box is 31 px high and shows the lower half of a 62 px row. It is painted over
  // the list, whose rows do not move.
  playlist_widget::paintRow(p, QRectF(box.left(), box.bottom() - playlist_widget::kRowHeight, box.width(),
                                      playlist_widget::kRowHeight),
                            *hovering_, previewRow_, false, playlist_widget::isPlaying(*hovering_), radius);
}

// ---------------------------------------------------------------------------
// PlayView

PlayView::PlayView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlayView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header.
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("queueHeader"));
  header_->setFixedHeight(48);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(12, 0, 8, 0);
  row->setSpacing(0);
  auto* title = new QLabel(QCoreApplication::translate("Queue", "播放列表"));
  title->setObjectName(QStringLiteral("queueTitle"));
  title->setFont(TextStyles::playlistTitle().font());
  row->addWidget(title);
  row->addSpacing(2);
  counter_ = new kit::AnimateCounter(
      {.value = 0, .durationMs = 300, .textStyle = TextStyles::playlistCounter().withColor(Theme::scheme().primary)});
  row->addWidget(counter_);
  row->addStretch(1);
  // The save button reports through this callback, so it needs no event filter of its own here.
  save_ = new SaveListWidget([this](bool on) {
    if (on) setHovered(true);
    else hideLater(300);
  });
  shuffle_ = kit::Button::icono(Icons::shuffle, [] { play_service::randomPlayList(); });
  shuffle_->setObjectName(QStringLiteral("shuffleButton"));
  // The loop button is remade at each mode change; the holder keeps its place in the row, its
  // opacity and its visibility across the swap. It must have its layout before updateLoopIcon
  // runs, which adds the button to it.
  loopHolder_ = new QWidget;
  auto* loopLayout = new QHBoxLayout(loopHolder_);
  loopLayout->setContentsMargins(0, 0, 0, 0);
  loop_ = nullptr;
  updateLoopIcon();
  // list_ is made further down; the lambda reads it only when the button is clicked.
  locate_ = kit::Button::icono(Icons::myLocation, [this] { list_->locate(play_service::indexPlaylist()); });
  locate_->setObjectName(QStringLiteral("locateButton"));
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(shuffle_), loopHolder_}) {
    // The widget owns its effect. Hidden widgets take no room in the layout, so at first the
    // locate button stands alone at the right.
    w->setGraphicsEffect(new QGraphicsOpacityEffect(w));
    w->hide();
    row->addWidget(w);
  }
  row->addWidget(locate_);
  // loop_ gets its filter in updateLoopIcon, because each new button needs one.
  shuffle_->installEventFilter(this);
  locate_->installEventFilter(this);

  // The list is the drop area whether or not it has rows; an empty queue
  // shows "No Playing" through it.
  list_ = new QueueListView;
  empty_ = supply::emptyWidget(QStringLiteral("No Playing"), nullptr, list_->viewport());
  empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // No layout sizes the empty view, a child of the viewport; the filter gives it the viewport's
  // rectangle at each resize.
  list_->viewport()->installEventFilter(this);
  column->addWidget(header_);
  column->addWidget(list_, 1);

  fadeAnimation_.setEasingCurve(QEasingCurve::OutQuad);
  connect(&fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fade_ = v.toDouble();
    for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(shuffle_), loopHolder_})
      static_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())->setOpacity(fade_);
  });

  lumo::playListProvider().watch(this, [this](const QList<Audio>& q) { takeQueue(q); });
  lumo::playerLoopModeProvider().watch(this, [this](const lumo::LoopMode&) { updateLoopIcon(); });
  connect(&Theme::instance(), &Theme::changed, this, [this, title] {
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, TextStyles::playlistTitle().color.value_or(Theme::scheme().onSurface));
    title->setPalette(pal);
    // The count's colour was taken from the scheme when it was made.
    counter_->setTextStyle(TextStyles::playlistCounter().withColor(Theme::scheme().primary));
    header_->update();
  });
  // Takes over a queue that already exists, so the view does not have to wait for the next change.
  takeQueue(lumo::playListProvider().read());
}

void PlayView::takeQueue(const QList<Audio>& queue) {
  list_->setRows(queue);
  counter_->setValue(int(queue.size()));
  // An empty queue takes the header away with all its buttons, while the list stays in place to
  // receive a drop.
  header_->setVisible(!queue.isEmpty());
  empty_->setVisible(queue.isEmpty());
}

void PlayView::updateLoopIcon() {
  const lumo::LoopMode mode = lumo::playerLoopModeProvider().read();
  const IconData icon = mode == lumo::LoopMode::one   ? Icons::repeatOne
                        : mode == lumo::LoopMode::all ? Icons::repeat
                                                : Icons::stopCircleOutlined;
  // The mode changes from inside the loop button's own click.
  kit::retire(loop_);
  // A click only moves the provider on, from off to one, to all and back to off. The watch set in
  // the constructor then calls this method again, which makes the button with the new icon.
  loop_ = kit::Button::icono(icon, [] {
    auto& loop = lumo::playerLoopModeProvider();
    using lumo::LoopMode;
    const LoopMode now = loop.read();
    const LoopMode next = now == LoopMode::off ? LoopMode::one : now == LoopMode::one ? LoopMode::all : LoopMode::off;
    loop.notifier().set(next);
  });
  loop_->setObjectName(QStringLiteral("loopButton"));
  loop_->setProperty("icon", icon);
  loop_->installEventFilter(this);
  loopHolder_->layout()->addWidget(loop_);
}

void PlayView::setShown(bool shown) {
  shown_ = shown;
  // Hidden at once: only their coming is faded.
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(shuffle_), loopHolder_}) w->setVisible(shown);
}

// hovered_ is the target of the fade, so a repeated value returns at once and leaves a running
// fade alone. A reversal starts from fade_, wherever the last run had got to.
void PlayView::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  fadeAnimation_.stop();
  fadeAnimation_.setDuration(std::max(1, currentDurationValue()));
  fadeAnimation_.setStartValue(fade_);
  fadeAnimation_.setEndValue(hovered ? 1.0 : 0.0);
  fadeAnimation_.start();
}

void PlayView::hideLater(int delay) {
  QPointer<PlayView> self(this);
  Debouncer::call([self] {
    if (!self) return;
    // Once the buttons are hidden the fade runs unseen. It still matters, because it brings fade_
    // back towards 0 for their next appearance.
    self->setShown(false);
    self->setHovered(false);
  }, delay, {}, this);
}

bool PlayView::eventFilter(QObject* watched, QEvent* event) {
  // The null test matters while the constructor runs: the header buttons get their filters before
  // list_ exists.
  if (list_ && watched == list_->viewport() && event->type() == QEvent::Resize) empty_->setGeometry(list_->viewport()->rect());
  const bool enter = event->type() == QEvent::Enter, leave = event->type() == QEvent::Leave;
  if (!enter && !leave) return QWidget::eventFilter(watched, event);
  QPointer<PlayView> self(this);
  if (watched == locate_) {
    if (enter) {
      Debouncer::call([self] {
        if (!self) return;
        self->setShown(true);
        self->setHovered(true);
      }, 100, {}, this);
    } else {
      hideLater(300);
    }
  } else if (watched == shuffle_ || watched == loop_) {
    // Raising the opacity is enough here, since the pointer can reach these buttons only while
    // they are visible. Coming from the locate button, setHovered may find nothing to do; the call
    // then serves to replace the pending hide.
    if (enter) {
      Debouncer::call([self] {
        if (self) self->setHovered(true);
      }, 100, {}, this);
    } else {
      // Two waits in a row, 300 ms here and 300 ms in hideLater: these buttons stay for about 600
      // ms after the pointer leaves, against 300 ms for the locate button.
      Debouncer::call([self] {
        if (self) self->hideLater(300);
      }, 300, {}, this);
    }
  }
  return QWidget::eventFilter(watched, event);
}
