// The time limit of a lock wait that blocks in the kernel (or the server):
// SIGALRM from a timer of the process, caught by a handler of its own that
// is installed without SA_RESTART, so the blocked fcntl returns EINTR when
// the time is up. After the first expiry the timer fires every few
// milliseconds until it is stopped: a tick that came just before the wait
// was entered cannot leave it blocked for good. Only the lock layer uses it;
// the door's own signal handling leaves SIGALRM alone.
#pragma once

namespace Platform {

// Arms the timer to fire ms from now (at least 1), then every few ms.
void LockTimerStart(int ms);
void LockTimerStop();

}  // namespace Platform
