#pragma once

// The benchmarks' build of the player (`lumo-bench-driven`): the real
// program, its window and wiring unchanged, with this driver attached. It
// does what a user does, one step after the other, and prints a mark at the
// moments the benchmarks measure: the process's CPU time and resident size
// read by the program itself at that moment.
//
// Environment: LUMO_BENCH_STEPS, steps separated by ";":
//   wait:MS          lets MS milliseconds pass
//   play / pause     what the play button does (play waits until it plays)
//   next             the next track (a track change, as the "next" button)
//   panel:on|off     opens or closes the now-playing panel
//   root:NAME        the root layer's route ("root:lyric": the lyric page)
//   home             back to the window shell at "/"
//   bar:KIND[:N]     a chip of the home page's music bar (all, recent,
//                    album, artist): marks "KIND-rows" at the first frame
//                    that paints its rows (or cards), and with N
//                    "KIND-complete" once it holds N of them
//   add:FOLDER       adds FOLDER as a music folder as the settings page does;
//                    marks "added" once its scan is done and its rows stored
//   setting-add:FOLDER  the same through the interface: opens the settings at
//                    the music-source page and, once it has faded in,
//                    presses its add button, the folder chooser answering
//                    FOLDER; marks "add-pressed"
//                    just before the press, then "added" as add does
//   painted:CLASS    marks "CLASS-painted" after the first frame that paints a
//                    shown widget of that class (a class with Q_OBJECT)
//   lyric-lines      marks "lyric-lines" after the first frame of a shown
//                    lyric list that holds the lyric's lines
//   mark:NAME        a mark
//   forget:MS        marks "forgotten" MS milliseconds after it; for memory
//                    given back by the allocator
// A mark is a line on standard output:
//   bench-mark NAME wall=MS cpu=SECONDS rss=KIB
// (wall: milliseconds since the driver started). LUMO_BENCH_PAINTS set: each
// mark also prints the paint events since the mark before, by widget class.
// The steps begin once the window's first frame is on the screen and its
// start-up work has settled (LUMO_BENCH_SETTLE_MS, default 5000, after
// which the audio engine is loaded); after the last step the driver prints
// "bench-mark done" and the program runs on until it is ended (SIGTERM).

#include <QWidget>

namespace bench_driver {

// Before start-up: the player's audio output, "null" unless LUMO_BENCH_AO
// names another (the player is made with it).
void prepare();
// Once start-up has run: the steps, on `window`.
void start(QWidget* window);

}  // namespace bench_driver
