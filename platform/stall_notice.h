// The share that stops answering. A call of the file layer that has not
// come back after a while holds the door's thread in the kernel, where no
// signal handler and no wait of the door can run; a second thread, started
// here with every signal blocked, watches the call in progress
// (platform/files_calls.h) and puts the notice on both screens, and the
// door's thread takes it off again once the call is back. The thread
// writes nothing but the notice, and only while the door's thread is held
// in that call, so that the two never write at the same time: the call
// cannot end while the notice is being written (the call's end waits for
// the write, which never waits itself). A hang-up that came during such a
// call ends the door as soon as the call is back, the step in progress
// whole (platform/files_hold.h).
#pragma once

#include <string>

namespace Platform {

struct StallTexts {
    // Each side's bytes, whole sequences that leave the cursor and the
    // colour as they found them.
    std::string localShow, lineShow;
    std::string localClear, lineClear;
};

// Starts the watch: a call in progress for afterMs is said with the texts;
// hangupEnd (which does not return) ends the door after a hang-up during
// such a call. Stopped by StallNoticeStop or at any end through
// ExitProgram. Once a run.
void StallNoticeStart(int afterMs, const StallTexts& texts, void (*hangupEnd)());
// Stops the thread and waits for it; a notice on the screens is taken off
// (through the ordinary output, flushed at the end). Safe to call again.
void StallNoticeStop();

// From a signal handler that ends the door: the door's thread writes no
// more notices of its own. Async-signal-safe.
void StallNoticeAbandon();

}  // namespace Platform
