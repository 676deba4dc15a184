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

}  // namespace Platform
