#pragma once

// The displays as Qt sees them (QScreen) and the cursor (QCursor).

#include "platform/screens.h"

namespace platform {

class QtScreens final : public Screens {
 public:
  QPoint cursorPosition() const override;
  Display primaryDisplay() const override;
  QList<Display> allDisplays() const override;
};

}  // namespace platform
