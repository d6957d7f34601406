#pragma once

// The queue button of the lyric page's controls: it opens the play queue in
// a panel over the window next to itself and closes it again. The panel
// grows from the button over (animation length / 3) + 100 ms and shows the
// queue only once grown; closing shrinks it and removes it 200 ms later. The
// open panel is held in `playlistOverlayEntryProvider` and inserted only while
// that holds none, so there is never more than one.
//
// UI thread only.

#include "ui/shared/gestures/gestures.h"
#include "foundation/state.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace kit {
class Button;
}

namespace playlist_button {

lumo::StateProvider<QPointer<QWidget>>& playlistOverlayEntryProvider();

// Where the panel stands at animation value t: x from the button's left in
// window coordinates, the window's height.
QRectF entryGeometry(double anchorX, double windowHeight, double playWidth, double t);

// Removes the held panel (if any) and clears the provider (the lyric page's back).
void removeOverlay();

inline constexpr int kRemoveAfterMs = 200;

}  // namespace playlist_button

class PlaylistButton;

// The panel: a plain box while it moves, the queue in a card once open.
class PlaylistOverlayEntry : public QWidget {
  Q_OBJECT
 public:
  PlaylistOverlayEntry(PlaylistButton* button, QPointF anchor, QWidget* overlay);
  void place(double t, bool completed);
  QWidget* queue() const { return queue_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<PlaylistButton> button_;
  QPointF anchor_;
  QWidget* card_;
  QWidget* queue_ = nullptr;
  bool completed_ = false;
  double t_ = 0;
};

class PlaylistButton : public QWidget {
  Q_OBJECT
 public:
  explicit PlaylistButton(QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  double value() const { return value_; }
  int durationMs() const;
  kit::Button* button() const { return button_; }
  void click();
  // Closes: the panel shrinks, and goes 200 ms later.
  void dismiss();

 private:
  void run();
  kit::Button* button_;
  bool open_ = false;
  double value_ = 0;
  QVariantAnimation controller_;
  gestures::Timer removal_;
};
