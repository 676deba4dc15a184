// Holding the signals that end the door while a write is in progress:
// SIGHUP, SIGTERM, SIGINT and SIGQUIT wait until the matching release, so
// that an end by signal falls between two whole steps of a write-back (its
// lock taken, its bytes written, its journal line) and never inside one. A
// signal that came meanwhile is acted on at the release, by the handlers of
// platform/signals.h. SIGKILL cannot be held: after it a record is whole,
// old or new, and the journal may lack the step's line. Holds nest.
#pragma once

namespace Platform {

void HoldEndSignals();
void ReleaseEndSignals();

// Ends the door by end() now, or, while a step holds the signals, at the
// release that lets the last hold go: a hang-up noticed while a call on a
// share was held up ends the run as soon as that call is back, its step
// whole, as a signal would. end() does not return.
void EndAfterRelease(void (*end)());

}  // namespace Platform
