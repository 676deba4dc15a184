// The idle limit a sysop sets in KIVRA_IDLE_TIMEOUT, read from its text.
#pragma once

#include <cstdint>
#include <string_view>

// Seconds, 0 for no limit. A text that is not a plain number (empty, "10m",
// a sign, a blank, more digits than a limit can have) keeps the default of
// ten minutes rather than leaving the node without a limit; a number past a
// week is a week.
std::uint32_t IdleTimeoutFromText(std::string_view text);
