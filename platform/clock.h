// The monotonic clock the key decoder's time-outs are measured on.
#pragma once

#include <ctime>

namespace Platform {

inline long long MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace Platform
