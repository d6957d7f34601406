#pragma once

// Real-window tests of widgets run their body again in a child process on a
// private X server (xcb platform): Qt then delivers Enter and Leave from its
// own pointer tracking, as in the program, and a crash in the body fails the
// test instead of ending the whole test binary. Declare such tests X_SERVER.
//
//   TEST_F(PanelTest, MovingOffTheOpenPanelClosesIt) {
//     if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
//     ... the body, with shown windows ...
//   }

namespace lumo::test {

// Whether this process is the child on the private display.
bool onPrivateDisplay();
// Runs the current test in a child on a new private X server and fails when
// the child fails or crashes (skips when there is no Xvfb).
void rerunOnPrivateDisplay();

// Tests whose subject is the whole process (which libraries it has mapped,
// what a first start loads) run their body again in a child of their own,
// so a test run earlier in the same executable cannot decide the outcome:
//
//   TEST_F(FirstFrame, OpenSslIsNotLoadedBeforeTheFirstFrame) {
//     if (!lumo::test::aloneInProcess()) return lumo::test::rerunAlone();
//     ...
//   }
bool aloneInProcess();
void rerunAlone();

}  // namespace lumo::test
