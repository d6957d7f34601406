#pragma once

// The program's wiring: every seam (foundation/seam.h) of every layer, filled
// in one place, wiring.cpp, which lists each seam with who fills it, the
// ones that nothing fills yet included. Start-up runs `connectServices`
// once, after the window has been asked to show and before the interface is
// built (app/startup.h, step 4).
//
// Tests run the real wiring through `Wiring`, which connects and, when it
// ends, puts every seam back to its empty value, so no test resets globals
// by hand.
//
// UI thread only.

#include "platform/screens.h"
#include "platform/window_host.h"

namespace App {

// The host services the screens reach (null in tests that show no shell).
struct Ports {
  platform::WindowHost* window = nullptr;
  platform::Screens* screens = nullptr;
};

// Fills every seam and registers the pages. Safe to run again.
void connectServices(Ports ports = {});
// Empties every seam `connectServices` fills.
void disconnectServices();

// connectServices for a scope (tests).
class [[nodiscard]] Wiring {
 public:
  explicit Wiring(Ports ports = {}) { connectServices(ports); }
  ~Wiring() { disconnectServices(); }
  Wiring(const Wiring&) = delete;
  Wiring& operator=(const Wiring&) = delete;
};

}  // namespace App
