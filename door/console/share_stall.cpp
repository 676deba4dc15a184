// The notice is drawn as the idle warning is (door/console/idle.cpp): the
// cursor of each side kept and put back, the console by DECSC/DECRC, the
// caller by ESC [s / ESC [u, and no colour sent, so the place and colour
// of what the door was drawing are what they were.
#include "door/console/share_stall.h"

#include <string>

#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "platform/stall_notice.h"

namespace {

std::string LocalRow22(const std::string& text) { return "\0337\x1b[22;1H\x1b[K" + text + "\0338"; }

std::string CallerRow22(const std::string& text) {
    return "\x1b[s\x1b[22;1f\x1b[K" + text + "\x1b[u";
}

[[noreturn]] void EndAsCarrierLost() { FatalError(kCarrierLost); }

}  // namespace

void StartShareStallNotice() {
    Platform::StallTexts texts;
    texts.localShow = LocalRow22(kShareStallText);
    texts.localClear = LocalRow22("");
    // In LocalMode no line is open, and nothing is sent to it.
    if (!Door.LocalMode) {
        texts.lineShow = CallerRow22(kShareStallText);
        texts.lineClear = CallerRow22("");
    }
    Platform::StallNoticeStart(kShareStallNoticeMs, texts, EndAsCarrierLost);
}
