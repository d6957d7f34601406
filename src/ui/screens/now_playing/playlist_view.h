#pragma once

// The play queue view: a header ("播放列表", the queue's size, and the save,
// shuffle, loop-mode and locate buttons) over one list of 62 px rows.
//
// The view keeps its own copy of the queue, made afresh from each change of
// `playListProvider`; drags change the copy at once and then go through the
// queue operations of the play service, whose next change replaces the copy.
//
// Drag and drop: a row drags its track (`TrackPayload`); rows accept our
// payload only (inserting before themselves), the free area below the rows
// appends, and a row released where nothing accepts it leaves the queue. A
// drop whose payload is still pending is applied when the payload completes,
// at the row taken at the drop; a failed payload changes nothing.
//
// The three hidden header buttons (save, shuffle, loop mode) come and go
// through the Debouncer's shared unkeyed slot, so moving from one header
// button to the next cancels the hide the first one scheduled.
//
// UI thread only.

#include "ui/shared/widgets/list_view.h"
#include "ui/shared/track_payload.h"
#include "database/records.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

class QLabel;
class SaveListWidget;
class QueueRowDelegate;
namespace kit {
class Button;
class AnimateCounter;
}  // namespace kit

// The row list with its drag source and drop targets.
class QueueListView : public RowListView {
  Q_OBJECT
 public:
  explicit QueueListView(QWidget* parent = nullptr);

  RecordListModel<Audio>* model() const { return model_; }
  const QList<Audio>& rows() const { return model_->rows(); }
  void setRows(QList<Audio> rows);

  // What a drop does (the Qt drag events end here; tests call them too).
  // `row` -1: the free area.
  void dropPayload(std::shared_ptr<TrackPayload> payload, int row);
  void applyDrop(const QList<Audio>& tracks, int row);
  // A row dragged out and released where nothing took it.
  void dragEndedNowhere(int row);

  // The row the drop preview grows above (-1 none) and its growth (0..1).
  int previewRow() const { return previewRow_; }
  double previewValue() const { return preview_; }
  const std::optional<Audio>& hoveringTrack() const { return hovering_; }
  void setHovering(int row, std::shared_ptr<TrackPayload> payload);
  void clearHovering();

  // Scrolls to 64 x `index` px over 300 ms (the top for -1).
  void locate(int index);
  bool isLocating() const { return locating_.state() == QAbstractAnimation::Running; }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void startRowDrag(int row, QPoint pressAt);
  void animatePreview(bool forward);

  RecordListModel<Audio>* model_;
  QueueRowDelegate* delegate_;
  int previewRow_ = -1;
  int playingRow_ = -1;  // the row of the current track, -1 none
  double preview_ = 0;
  std::optional<Audio> hovering_;
  std::shared_ptr<TrackPayload> hoverPayload_;
  QVariantAnimation previewAnimation_, locating_;
  QPoint pressAt_;
  int pressRow_ = -1;
  bool pressed_ = false;
};

class PlayView : public QWidget {
  Q_OBJECT
 public:
  explicit PlayView(QWidget* parent = nullptr);

  QueueListView* list() const { return list_; }
  QWidget* header() const { return header_; }
  QWidget* emptyView() const { return empty_; }
  SaveListWidget* saveButton() const { return save_; }
  kit::Button* shuffleButton() const { return shuffle_; }
  kit::Button* loopButton() const { return loop_; }
  kit::Button* locateButton() const { return locate_; }
  kit::AnimateCounter* counter() const { return counter_; }
  bool isShown() const { return shown_; }
  bool isHovered() const { return hovered_; }
  // The hidden buttons' opacity.
  double fade() const { return fade_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void takeQueue(const QList<Audio>& queue);
  void setShown(bool shown);
  void setHovered(bool hovered);
  void hideLater(int delay);
  void updateLoopIcon();

  QWidget* header_;
  QWidget* empty_ = nullptr;
  QueueListView* list_ = nullptr;
  kit::AnimateCounter* counter_;
  SaveListWidget* save_;
  kit::Button *shuffle_ = nullptr, *loop_ = nullptr, *locate_ = nullptr;
  QWidget* loopHolder_;
  bool shown_ = false, hovered_ = false;
  double fade_ = 0;
  QVariantAnimation fadeAnimation_;
};
