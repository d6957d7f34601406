#pragma once

// Connects services that must not depend on each other directly: the tray
// and the kit reach the player, the player reaches the lyric cache and the
// cover colour. Called once by `main` before the interface starts.

namespace App {

void connectServices();

}  // namespace App
