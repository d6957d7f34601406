#pragma once

// The list chooser in the lower left corner of the home banner's track-list
// card: it reads "n/total" (the shown list, counted from 1, and the number
// of lists). A tap opens the chooser panel under the banner, one button per
// list with the shown list's button filled; choosing a button shows that
// list in the banner and leaves the panel open. A second tap, or the pointer
// leaving the open panel, closes it: it shrinks over the panel animation and
// goes 200 ms after the close began.
//
// The panel stands in the page area (the nearest "CorePage" ancestor, else
// the window) at (0, 164), just under the 160 px banner, and grows from its
// top left corner to the banner's size. It is held in
// `tracklistOverlayEntryProvider` and inserted only while that holds none.
// Entering or moving over the panel cancels every pending debounced action.
//
// UI thread only.

#include "ui/shared/gestures/gestures.h"
#include "foundation/state.h"
#include "database/models.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace kit {
class AnimateCounter;
class Button;
}  // namespace kit

namespace tracklist_button {

// The index of the shown track list among the banner's lists.
lumo::StateProvider<int>& tracklistIndexProvider();
// The chooser panel while it is inserted.
lumo::StateProvider<QPointer<QWidget>>& tracklistOverlayEntryProvider();

// Removes the held panel (if any) and clears the provider.
void removeOverlay();

// The panel's rectangle in the page area at animation value `v`.
QRectF entryGeometry(QSizeF banner, double v);

inline constexpr int kRemoveAfterMs = 200;
inline constexpr double kPanelTop = 164;

}  // namespace tracklist_button

class TracklistButton;

// The panel: an empty rounded box while it moves, the list buttons once open.
class TracklistOverlayEntry : public QWidget {
  Q_OBJECT
 public:
  TracklistOverlayEntry(TracklistButton* button, QList<Playlist> lists, std::function<QSizeF()> banner,
                        std::function<void(int)> onChoose, QWidget* overlay);
  void place(double v, bool completed);
  bool isCompleted() const { return completed_; }
  // The list buttons, in list order (none until the panel has opened).
  QList<kit::Button*> buttons() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildButtons();
  void layoutContent();
  QPointer<TracklistButton> button_;
  QList<Playlist> lists_;
  std::function<QSizeF()> banner_;
  std::function<void(int)> onChoose_;
  QWidget* content_ = nullptr;
  bool completed_ = false;
};

class TracklistButton : public QWidget {
  Q_OBJECT
 public:
  // `banner`: the banner's size (its width and 160) when the panel opens.
  TracklistButton(QList<Playlist> lists, std::function<QSizeF()> banner, std::function<void(int)> onChoose,
                  QWidget* parent = nullptr);

  bool isShown() const { return shown_; }
  double value() const { return value_; }
  // (animation length / 3) + 100 ms.
  int durationMs() const;
  kit::AnimateCounter* counter() const { return counter_; }
  QString totalText() const;
  // What the pointer going down on the row does.
  void tap();
  // Closes: the panel shrinks, and goes 200 ms later.
  void dismiss();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  void run();
  void showOverlay();
  QList<Playlist> lists_;
  std::function<QSizeF()> banner_;
  std::function<void(int)> onChoose_;
  kit::AnimateCounter* counter_;
  bool shown_ = false;
  double value_ = 0;
  QVariantAnimation controller_;
  gestures::Timer removal_;
};
