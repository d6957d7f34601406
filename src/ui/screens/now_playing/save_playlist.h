#pragma once

// The save button of the queue header and its name field: a click slides a
// one-line field open near the top of the now-playing panel; Enter stores
// the whole queue as a user track list of the typed name (exactly as typed,
// not awaited); moving the pointer out of the field closes it and discards
// the text; a second click on the button only collapses it (text kept).
//
// The open field is held in `savelistOverlayEntryProvider`, inserted only
// while that holds none, so there is never more than one. The field lives
// over the window (the top-level widget), placed by `fieldGeometry`.
//
// UI thread only.

#include "foundation/state.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace save_playlist {

lumo::StateProvider<QPointer<QWidget>>& savelistOverlayEntryProvider();

// Where the field stands at animation value t in a window `windowWidth`
// wide with the panel `playWidth` wide; `moving` while it opens or closes.
QRectF fieldGeometry(double windowWidth, double playWidth, double t, bool moving);

}  // namespace save_playlist

class SaveListWidget;

// The name field in its card.
class SaveListField : public QWidget {
  Q_OBJECT
 public:
  SaveListField(SaveListWidget* button, QWidget* overlay);
  QLineEdit* field() const { return field_; }
  // Lays itself out for the button's animation value.
  void place(double t, bool moving);

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void confirm();
  // Closes, through the button while it lives.
  void leave();
  QPointer<SaveListWidget> button_;
  QLineEdit* field_;
};

class SaveListWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SaveListWidget(std::function<void(bool)> onHover, QWidget* parent = nullptr);

  bool isOpen() const { return open_; }
  QWidget* button() const { return button_; }
  double value() const { return value_; }
  bool isMoving() const { return moving_.state() == QAbstractAnimation::Running; }

  // Removes the field, clears the provider, reports false, closes.
  void dismiss();
  void click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run();
  std::function<void(bool)> onHover_;
  QWidget* button_;
  bool open_ = false;
  double value_ = 0;
  QVariantAnimation size_, moving_;
};
