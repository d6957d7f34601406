#pragma once

// The tour's pointer and keyboard: moves, clicks and keys handed to the
// shown window as the window system hands them (QTest's window functions go
// through QGuiApplication), so widgets get their enter, leave, hover, press
// and key events through the real delivery, as from a user.
//
// Positions are in the coordinates of the widget named; a target that is
// hidden or gone is skipped.

#include <QPoint>
#include <QWidget>

namespace tour::pointer {

// The pointer onto `at` of `target` (its centre when `at` is null).
void moveOnto(QWidget* target, QPoint at = {});
// The pointer out of the window altogether.
void leaveWindow(QWidget& window);
void click(QWidget* target, Qt::MouseButton button = Qt::LeftButton, QPoint at = {});
void key(QWidget& window, Qt::Key key);

// Onto `target` (its centre, then near each corner), resting a little so
// hover timers fire, then off it onto the window beside it.
void visit(QWidget& window, QWidget* target);
// Across the whole window on a coarse grid, then out of it.
void sweep(QWidget& window);

}  // namespace tour::pointer
