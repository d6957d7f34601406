#pragma once

// SIGTERM, SIGINT and SIGHUP end the program like closing its window: the
// handler only notes the signal and writes to a pipe, and the UI thread ends
// the event loop when the pipe becomes readable, so settings are flushed and
// the audio engine is torn down on the normal exit path, with exit code 0.
//
// A signal may come at any moment of start-up: before the application object
// exists, while start-up runs before the event loop, or inside a nested loop
// before the main one. None of these may kill the program or get lost:
//
//   int main(...) {
//     platform::catchTerminationSignals();   // first thing: from here on no default action
//     QApplication app(argc, argv);
//     platform::quitOnTerminationSignals();  // the UI thread starts listening
//     ...start-up...
//     const int code = platform::execUntilQuit();
//   }

namespace platform {

// Installs the handlers. Safe before the application object exists; a signal
// caught from here on is kept until the event loop runs.
void catchTerminationSignals();

// Call once after the application object exists (installs the handlers too
// where catchTerminationSignals was not called).
void quitOnTerminationSignals();

// Whether a termination signal has come.
bool terminationRequested();

// QCoreApplication::exec, ending at once (code 0) where a signal came before
// the loop ran: QCoreApplication::exit before exec is ignored.
int execUntilQuit();

}  // namespace platform
