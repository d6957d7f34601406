#pragma once

// What the window shell asks of the displays: where the cursor is, which
// display is the primary one, and all of them. Positions are global logical
// pixels. UI thread only; answers are immediate. Tests use a fake.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace platform {

struct Display {
  QString name;
  QRect visible;  // the part windows may use (without panels and docks)
  QRect full;
};

class Screens {
 public:
  virtual ~Screens() = default;
  virtual QPoint cursorPosition() const = 0;
  virtual Display primaryDisplay() const = 0;
  virtual QList<Display> allDisplays() const = 0;
};

}  // namespace platform
