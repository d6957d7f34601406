#pragma once

// Start-up timing marks for profiling the way to the first frame.
//
// Off unless LUMO_STARTUP_TRACE is set; then each mark prints one line to
// stderr: "startup <ms> <what>". The milliseconds count from the value of
// the variable when it is a CLOCK_MONOTONIC time in nanoseconds (a launcher
// sets it just before exec, so the loader's share shows too), otherwise
// from the first mark. A mark costs one test of a flag when tracing is off.

namespace StartupTrace {

void mark(const char* what);
// Whether marks print: a caller that builds its text checks this first.
bool on();

}  // namespace StartupTrace
