#pragma once

// The screenshot tour: a build of the player (`lumo-tour`, the real program
// with this driver attached) that walks itself through every route of both
// routers and the extra stops of tour_stops.cpp, once in light and once in
// dark, and saves one PNG per view. `scripts/tour` builds it, seeds a home
// with a generated library and runs it under Xvfb.
//
// To show a new screen or state, add a line to `stops()` in tour_stops.cpp:
// routes themselves are visited without one.
//
// Environment: LUMO_TOUR_OUT (the folder for the PNGs), LUMO_TOUR_MUSIC (a
// folder of music the tour adds as the user's music folder first),
// LUMO_TOUR_SMOKE (any value: the smoke run of scripts/smoke, below).
//
// The smoke run takes no pictures. It goes through every route and stop
// twice (light, then dark), and at each stop moves the pointer through the
// window's real event delivery (pointer.h) onto and off every panel, menu,
// dialog and overlay the stop opened, and across the whole window; then it
// quits. It prints "tour: smoke done" last; a sanitizer report or a crash
// ends it before.

#include <QString>
#include <QWidget>

#include <functional>

namespace tour {

struct Stop {
  // The picture's name: "<name>-light.png" and "<name>-dark.png".
  QString name;
  // A page route name ("popular", "searchartist_detail"), "root:<name>" for
  // the root layer ("root:lyric"), or empty to stay where the last stop was.
  QString route;
  // Runs once the route is shown, before the picture (a dialog, a toast, a
  // provider value); `undo` runs after it.
  std::function<void(QWidget& window)> setup = {};
  std::function<void(QWidget& window)> undo = {};
  // How long to wait after `undo` (until a toast it showed has gone).
  int afterMs = 0;
};

// The extra stops, in order (tour_stops.cpp).
const QList<Stop>& stops();

// Whether this is the smoke run (LUMO_TOUR_SMOKE).
bool smoke();

// Starts the tour on the program's main window; it quits the program when done.
void start(QWidget* window);

// In English, at every stop the tour reads the texts the window draws
// (visible_text.h) and reports each Chinese one that is not user data or a
// name: "tour: Chinese in the interface: ..." and, at the end, "tour:
// FAILED"; scripts/tour fails then. User data are the Chinese of what the
// tour brought in: the library's tags, file names and lyrics, the search
// keywords, the stand-ins' answers and the made-up drive's folders
// (`noteData`); names are the program's own ("露默音乐") and the languages'
// own names in the language choice ("中文"). In both languages it reports
// texts cut across by their widget's edge: "tour: cut: ...".
void noteData(const QString& text);

}  // namespace tour
