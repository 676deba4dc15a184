/*
 * Turns the text of the idle setting into a number of seconds within bounds.
 */
#include "door/control/idle_setting.h"

namespace {

constexpr std::uint32_t kDefaultIdleSeconds = 600;
constexpr std::uint32_t kMaxIdleSeconds = 7 * 24 * 3600;

}  // namespace

std::uint32_t IdleTimeoutFromText(std::string_view text) {
    // Nine digits give at most 999999999, so the 32-bit sum below cannot overflow.
    if (text.empty() || text.size() > 9) return kDefaultIdleSeconds;
    std::uint32_t seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return kDefaultIdleSeconds;
        seconds = seconds * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return seconds > kMaxIdleSeconds ? kMaxIdleSeconds : seconds;
}
