#pragma once

// The kit's popup menu and its menu buttons.
//
// `showMenu` opens a menu over the window of `context`, anchored to a
// rectangle (insets from the window's edges, see menu_rules.h), as a list
// or, with `isSplit`, a 3-column grid of square cells. The menu lives in the
// window itself (an overlay child over everything else): a click outside it
// or Escape dismisses it with no value; the arrow keys (and Tab) walk the
// entries, wrapping round, and Enter chooses. A chosen entry closes it, runs the
// entry's `onTap`, then hands its value to `onResult`. The menu fades and
// grows in over 300 ms and out over the last 200 ms of 300.
//
// `PopupMenuButton` is a kit Button that opens such a menu just under
// itself: a drop-down chooser over strings (`Button::dropdown`) or a colour
// chooser over a grid (`Button::split`). It keeps the chosen index until its
// owner hands it another one (`setFields`).
//
// UI thread only. Entries' `child` widgets are owned by the menu once shown.

#include "ui/kit/control_kit/menu_rules.h"

#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {

class Button;

struct PopupMenuItem {
  QVariant value;
  std::function<void()> onTap;
  bool enabled = true;  // false: shown faded, neither the pointer nor the keyboard chooses it
  double height = 24;   // minimum height
  std::optional<QMarginsF> padding;
  QWidget* child = nullptr;
};

struct MenuOptions {
  BoxConstraints constraints;  // required by every caller
  RelativeRect position;
  double radius = 4;           // the menu's rounded-rectangle shape
  std::optional<double> elevation;
  std::optional<QVariant> initialValue;
  bool isSplit = false;
};

class MenuRoute;

// Opens the menu; `onResult` gets the chosen value, or none when dismissed.
MenuRoute* showMenu(QWidget* context, QList<PopupMenuItem> entries, MenuOptions options,
                    std::function<void(std::optional<QVariant>)> onResult = {});
// The open menu on top of `context`'s window, or null.
MenuRoute* topMenu(QWidget* context);
// Closes the top menu of `context`'s window with no value; false when none is open.
bool closeTopMenu(QWidget* context);

// The open menu: a transparent barrier over the whole window holding the menu.
class MenuRoute : public QWidget {
  Q_OBJECT
 public:
  MenuRoute(QWidget* overlay, QList<PopupMenuItem> entries, MenuOptions options,
            std::function<void(std::optional<QVariant>)> onResult);
  ~MenuRoute() override;

  // Closes with `value` (none: dismissed). Runs the chosen entry's onTap first.
  void pop(std::optional<QVariant> value = std::nullopt, std::function<void()> onTap = {});
  bool isClosing() const { return closing_; }

  // The menu's rectangle in the overlay when fully open.
  QRectF menuRect() const { return menuRect_; }
  QWidget* menu() const { return panel_; }
  QList<QWidget*> entryWidgets() const { return entries_; }
  // Runs the open animation to its end at once (tests, screenshots).
  void finishAnimation();
  // Taps entry `index` as the pointer would.
  void tapEntry(int index);

  static constexpr double kDefaultElevation = 3;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  void layoutMenu();
  void applyValue();
  QColor surface() const;

  QList<PopupMenuItem> items_;
  MenuOptions options_;
  std::function<void(std::optional<QVariant>)> onResult_;
  QWidget* clip_ = nullptr;   // grows with the animation
  QWidget* panel_ = nullptr;  // the menu at full size
  QList<QWidget*> entries_;
  QRectF menuRect_;
  QVariantAnimation animation_;
  double raw_ = 0;
  int focused_ = -1;  // the entry the keyboard is on
  QPointer<QWidget> previousFocus_;
  bool closing_ = false;
};

struct PopupMenuButtonFields {
  QVariantList entries;  // strings (list mode) or colours (split mode)
  std::function<QList<PopupMenuItem>()> itemBuilder;
  int initialValue = 0;  // index into `entries`
  std::function<QWidget*(int index)> currentItem;  // the trigger's view of the choice, or null
  std::function<void(const QVariant&)> onSelected;
  double radius = 8;  // trigger
  bool isSplit = false;
  double menuRadius = 4;
  BoxConstraints constraints;
};

class PopupMenuButton : public QWidget {
  Q_OBJECT
 public:
  explicit PopupMenuButton(PopupMenuButtonFields fields, QWidget* parent = nullptr);

  int index() const { return index_; }
  bool isOpen() const { return open_; }
  // The trigger's arrow points up while the menu is open.
  bool arrowIsUp() const;
  Button* trigger() const { return trigger_; }
  MenuRoute* openMenu() const { return menu_; }
  // The owner's rebuild: takes the index and the current-item view again.
  void setFields(PopupMenuButtonFields fields);
  // The trigger's action.
  void showButtonMenu();

  QSize sizeHint() const override;

  static constexpr QSize kArrowBox{38, 28};

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void setOpen(bool open);
  QWidget* splitEntry(int index) const;
  PopupMenuButtonFields fields_;
  int index_ = 0;
  bool open_ = false;
  Button* trigger_ = nullptr;
  QPointer<QWidget> arrow_;
  QPointer<MenuRoute> menu_;
};

}  // namespace kit
