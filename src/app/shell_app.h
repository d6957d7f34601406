#pragma once

// What the root shows: the root layer router with the window shell at "/"
// and the lyric and full-screen layers over it, in the application theme.
//
// `ShellApp::install` (start-up, before the interface starts) hands the
// host services to the shell, registers the pages (stand-ins where a
// screen does not exist yet), points the library's route pushes at the
// page router, gives plain Qt widgets the theme's font and palette
// (`kit::followThemeInApplication`) and sets `Root::applicationBuilder`. Every
// build of the root then watches the theme's inputs (seed colour and
// brightness), moves the theme to `mainTheme()` over 200 ms, and makes the
// root layer afresh from the routers' current locations.

#include "platform/screens.h"
#include "platform/window_host.h"

class QWidget;

namespace ShellApp {

void install(platform::WindowHost* window, platform::Screens* screens);

}  // namespace ShellApp
