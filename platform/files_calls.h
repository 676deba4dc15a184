// A count of the system calls the file layer makes, by kind. Two uses: on a
// share every path look-up is a round trip to the server, so the count of
// look-ups per command is a figure worth keeping small; and the tests can
// ask for a hook at every call, to deliver a signal or a fault at exactly
// the k-th call of a write-back. Nothing but the tests sets a hook.
#pragma once

#include <cstdint>

namespace Platform {

enum class CallKind {
    PathLookup,  // a call that resolves a path: open, stat, access, a folder read
    Descriptor,  // a call on an open descriptor: read, write, fstat, fcntl, close
};

// Counts one call of the file layer; runs the hook, when one is set, first.
void CountCall(CallKind kind);
std::uint64_t CallsCounted(CallKind kind);

// The tests' hook: told the running number of every call (both kinds), from
// 1 on, before the call is made.
using CallHook = void (*)(std::uint64_t callNumber, CallKind kind);
void SetCallHook(CallHook hook);

}  // namespace Platform
