// The idle clock behind every wait. A caller's line that takes no byte of
// what waits for it counts as idle too, keys or no keys: a caller who types
// but reads nothing would otherwise hold the node for ever. The warning is drawn on row 22 without
// moving the place the wait's typing goes to: each side's cursor is saved
// before and restored after, the console by DECSC/DECRC, the caller by the
// ANSI.SYS pair ESC [s / ESC [u that BBS terminals know. No colour is sent,
// so the colour in force for the typing stays as it was.
#include "door/console/idle.h"

#include <algorithm>
#include <string>

#include "door/console/remote.h"
#include "door/state/door_state.h"
#include "platform/clock.h"
#include "platform/line.h"

namespace {

// A minute's warning, or half the time for a limit under two minutes.
constexpr long long kWarningLeadMs = 60000;
// A caller's TCP peer that is gone without a word is noticed within two
// minutes, and is then a lost carrier. Under a shorter idle limit it is
// noticed only half a minute after the limit: the idle end comes first and
// writes the record back, where a lost carrier would drop it, and a caller
// whose stack is alive but whose window stays shut is never cut off before
// his idle end.
constexpr long long kDeadPeerMaxMs = 120000;
constexpr long long kDeadPeerAfterIdleMs = 30000;

void (*idleEnd)() = nullptr;
long long since = 0;
bool warned = false;

long long LimitMs() {
    if (Door.LocalMode || idleEnd == nullptr) return 0;
    return static_cast<long long>(Door.IdleTimeoutSeconds) * 1000;
}

long long WarningAtMs(long long limit) { return limit - std::min(kWarningLeadMs, limit / 2); }

// How long the caller has been idle: since his last key, or since his line
// last took a byte of what waits for it, whichever is longer.
long long IdleMs() { return std::max(Platform::MonotonicMs() - since, Platform::LineStalledMs()); }

}  // namespace

// Row 22 changed on both sides, the cursors left where they stood.
void IdleShowMessage(const std::string& text) {
    LocalText("\0337");  // ESC 7: keep the cursor
    RemoteSend("\x1b[s");
    LocalGotoXY(1, 22);
    LocalText("\x1b[K" + text);
    RemoteGotoXY(1, 22);
    RemoteSend("\x1b[K" + text);
    LocalText("\0338");  // ESC 8: back to it
    RemoteSend("\x1b[u");
    FlushOutput();
}

namespace {

std::string WarningText(long long leftMs) {
    long long seconds = (leftMs + 999) / 1000;
    return "Inactive: press a key within " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") + " or the door saves and quits.";
}

}  // namespace

void IdleSetEnd(void (*end)()) {
    idleEnd = end;
    IdleRestart();
    if (Door.LocalMode) return;
    const long long limit = static_cast<long long>(Door.IdleTimeoutSeconds) * 1000;
    Platform::LineNoticeDeadPeerWithin(
        limit > 0 ? std::min(limit + kDeadPeerAfterIdleMs, kDeadPeerMaxMs) : kDeadPeerMaxMs);
}

bool IdleLineStalled() {
    const long long limit = LimitMs();
    return limit > 0 && Platform::LineStalledMs() >= limit;
}

void IdleRestart() {
    since = Platform::MonotonicMs();
    // A warning for a line that still takes nothing stays: a key does not
    // make the caller read.
    const long long limit = LimitMs();
    if (warned && (limit <= 0 || Platform::LineStalledMs() < WarningAtMs(limit))) {
        warned = false;
        IdleShowMessage("");
    }
}

void IdleWatch() {
    long long limit = LimitMs();
    if (limit <= 0) return;
    long long idle = IdleMs();
    if (idle >= limit) {
        warned = false;
        idleEnd();
        return;
    }
    if (!warned && idle >= WarningAtMs(limit)) {
        warned = true;
        IdleShowMessage(WarningText(limit - idle));
    }
}
