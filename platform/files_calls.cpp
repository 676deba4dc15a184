/*
 * Tallies calls by kind, plus a running number passed to the hook.
 */
#include "platform/files_calls.h"

namespace Platform {

namespace {

std::uint64_t counts[2];
std::uint64_t total = 0;
CallHook hook = nullptr;

}  // namespace

void CountCall(CallKind kind) {
    ++total;
    ++counts[static_cast<int>(kind)];
    if (hook) hook(total, kind);
}

std::uint64_t CallsCounted(CallKind kind) { return counts[static_cast<int>(kind)]; }

void SetCallHook(CallHook h) {
    hook = h;
    // Numbering restarts at 1 for the new hook; counts by kind stay.
    total = 0;
}

}  // namespace Platform
