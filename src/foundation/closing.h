#pragma once

// The end of the program's open work. When the event loop has ended, what
// is still under way (a network request, a scan, a database job, a pause
// between two tries) is ended, and every coroutine waiting for it resumes,
// with a failure where it waited for an answer, before the application
// object and the services those coroutines touch go. Nothing is left for a
// turn of an event loop that will not come: no coroutine frame outlives the
// program.
//
// A subsystem that keeps work open adds a closer, once (at its first use):
// a function that ends at once what it can and tells whether anything of
// it is still open. `closeAll` calls every closer, then delivers the events
// posted meanwhile (the completions that resume the waiting coroutines,
// which may start more work: a request then fails at once), and again,
// until two rounds in a row find nothing open. Work on other threads that
// has yet to post its completion is waited for, at most 5 s in all; what is
// open after that is logged.
//
// Contract: UI thread only. `main` calls closeAll after the event loop,
// before it releases the shared HTTP client; the test main after the tests.
// After closeAll has begun, `closing()` is true for the rest of the process:
// a network reply awaited through `lumo::finished` is aborted at once, a
// `pause` ends at once.

#include <QCoroTask>

#include <functional>

namespace lumo {

// Ends what it can of a subsystem's work; true while any of it is open.
using Closer = std::function<bool()>;
// `what` names the subsystem in the log.
void addCloser(const char* what, Closer closer);

bool closing();
void closeAll();

// Resumes after `ms` milliseconds, or as soon as the program closes (at once
// when it already does). For the pauses between tries of a request.
QCoro::Task<> pause(int ms);

}  // namespace lumo
