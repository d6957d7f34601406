#pragma once

// Empty boxes for box layouts: `hSpace(12)` is 12 px wide, `vSpace(8)` 8 px
// high, `flex(2)` takes two shares of the free space of its row or column.
// The caller's layout takes ownership.

#include <QWidget>

namespace SizeEx {

QWidget* hSpace(int n);
QWidget* vSpace(int n);
QWidget* flex(int n);

}  // namespace SizeEx
