// Lets a fuzz target run door code that may end the program (a fatal error,
// a run-time I/O error, "Q"): the end comes back to the target instead of
// ending the fuzzer. The end unwinds the door's frames as an exception, so
// every string on the way is freed and the leak checker stays on.
#pragma once

#include <utility>

#include "platform/process.h"

namespace FuzzExit {

struct Ended {};

// Registers the catch as the last cleanup hook (once; it removes itself
// when it fires).
void Arm();

// Runs f; true when the code under test ended the program. A fatal or
// run-time report on the way out is Platform::LastReport(); an end without
// one ("Q") leaves it empty.
template <typename F>
bool Ends(F&& f) {
    Arm();
    Platform::ClearLastReport();
    try {
        std::forward<F>(f)();
    } catch (const Ended&) {
        return true;
    }
    return false;
}

}  // namespace FuzzExit
