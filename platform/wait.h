// Waiting for a key without burning the CPU: flushes both sides, then blocks
// in poll() on the local input and the line together.
#pragma once

namespace Platform {

// Returns when input may be ready on either side, or after timeoutMs.
void WaitForInput(int timeoutMs, bool includeLine);

void SleepMs(int ms);

}  // namespace Platform
