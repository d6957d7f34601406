#pragma once

// SIGTERM, SIGINT and SIGHUP end the program like closing its window: the
// handler only writes to a pipe, and the UI thread calls QCoreApplication::quit
// when the pipe becomes readable, so settings are flushed and the audio engine
// is torn down on the normal exit path.

namespace platform {

// Call once after the application object exists.
void quitOnTerminationSignals();

}  // namespace platform
