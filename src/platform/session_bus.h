#pragma once

// Where no D-Bus session bus runs, libdbus starts one on the first request
// (`dbus-launch --autolaunch`), and that dbus-daemon lives on after the
// program ends. Qt asks for the session bus on its own (tray, accessibility),
// so the program points libdbus at the user's bus when it has one and at
// no bus at all otherwise: nothing of ours would be on a bus that no other
// program uses.
//
// Call before the application object exists (it changes the environment).

namespace platform {

void useOnlyARunningSessionBus();

}  // namespace platform
