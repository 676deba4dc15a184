// Key and line input from both sides. Every wait blocks in the platform's
// poll for at most 100 ms at a time, so the carrier is tested at least ten
// times a second without keeping a core busy. The carrier is tested before
// a key is taken: keys that are read once the line has dropped came with
// the drop (on a modem line often noise), and must never toggle a switch or
// reach Users.Bbs. Both sides give whole keys: an escape sequence or string
// of either terminal is one key, whatever wait it meets, so its tail can
// never be carried out as commands or typed into a field.
#include "door/console/input.h"

#include "door/console/idle.h"
#include "door/console/remote.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "platform/wait.h"

CharSet CharRange(int first, int last) {
    CharSet set;
    for (int c = first; c <= last; ++c) set.set(static_cast<std::size_t>(c));
    return set;
}

CharSet CharsOf(const char* chars) {
    CharSet set;
    for (const char* p = chars; *p; ++p) set.set(static_cast<unsigned char>(*p));
    return set;
}

const CharSet kTextChars = CharRange(32, 126);
const CharSet kUnsignedChars = CharsOf(" 0123456789");
const CharSet kSignedChars = CharsOf(" -0123456789");
const CharSet kDateChars = CharsOf("-0123456789");
const CharSet kFlagChars = CharsOf("-Xx");
const CharSet kSecurityChars = CharsOf("0123456789");

namespace {

constexpr int kPollMs = 100;

using Platform::kScanEnd;
using Platform::kScanHome;
using Platform::kScanLeft;
using Platform::kScanRight;

struct Key {
    std::uint8_t code = ' ';  // 0: a special key, second holds its scan code
    std::uint8_t second = 0;
    bool fromCaller = false;
};

// What the caller's character after "[" stands for. Any other character
// is taken over unchanged as the second code, so "[M", "[G" and "[O" are
// Right, Home and End.
std::uint8_t TranslateAfterBracket(std::uint8_t c) {
    switch (c) {
        case 'D': return kScanLeft;
        case 'C': return kScanRight;
        case 'H': return kScanHome;
        case 'K': return kScanEnd;
        default: return c;
    }
}

bool AnyKeyWaiting() {
    return Platform::LocalKeyWaiting() || (!Door.LocalMode && RemoteKeyReady());
}

// The carrier is lost when the line dropped, and at a hang-up (SIGHUP, the
// console's terminal gone). In LocalMode a console whose input has ended
// (on /dev/null, a pipe at its end) is lost the same way: no key can come
// any more, and a door that waited on would hold the node for ever.
bool LineDropped() {
    if (Platform::HangupReceived()) return true;
    if (Door.LocalMode) return Platform::LocalInputExhausted();
    return !CarrierPresent();
}

// The caller's key after a "[" typed without ESC, awaited as any key is:
// carrier first, with the idle clock running. An ESC there, or one of his
// terminal's whole sequences, is no second character: the "[" is a key
// that does nothing, and the ESC or sequence is left to be the next key.
std::uint8_t SecondAfterBracket() {
    for (;;) {
        if (LineDropped()) FatalError(kCarrierLost);
        if (RemoteKeyReady()) {
            const std::uint8_t c = RemotePeekKey();
            if (c == 0 || c == 27) return Platform::kScanNoMeaning;
            return TranslateAfterBracket(RemoteReadKey());
        }
        IdleWatch();
        Platform::WaitForInput(kPollMs, true);
    }
}

// One key from whichever side has one, the local keyboard first.
Key ReadWaitingKey() {
    IdleRestart();
    Key key;
    if (Platform::LocalKeyWaiting()) {
        key.code = static_cast<std::uint8_t>(Platform::LocalReadKey());
        if (key.code == 0) key.second = static_cast<std::uint8_t>(Platform::LocalReadKey());
        return key;
    }
    key.fromCaller = true;
    key.code = RemoteReadKey();
    if (key.code == 0) {
        key.second = RemoteReadKey();
    } else if (key.code == '[') {
        key.second = SecondAfterBracket();
        key.code = 0;
    }
    return key;
}

// A caller on a UTF-8 terminal types the code page's accented letters and
// signs as the characters they are, so wherever text is taken they are
// text too. From such a caller a byte from 128 up is always a character it
// typed; from any other side it may be half of one, and stays refused.
bool Allowed(const Key& key, const CharSet& allowed) {
    if (allowed.test(key.code)) return true;
    return key.fromCaller && key.code >= 128 && RemoteUtf8() &&
           (allowed & kTextChars) == kTextChars;
}

std::uint8_t Upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// The local echo of a key. A control character typed by the caller is not
// passed to the sysop's terminal, where it could start an escape sequence
// or switch character sets; it takes its column as a blank instead.
void EchoLocal(std::uint8_t c) {
    char key = static_cast<char>(c);
    LocalText(ControlsAsBlanks(std::string_view(&key, 1)));
}

}  // namespace

namespace {

void RemotePromptBlanks(const std::string& blanks) {
    RemoteGotoXY(37, 20);
    RemoteSend(blanks);
    RemoteGotoXY(37, 20);
}

}  // namespace

std::uint8_t GetCommandKey(bool clearPrompt) {
    const std::string blanks = Door.TextColour + std::string(42, ' ');
    if (clearPrompt) {
        LocalGotoXY(37, 20);
        LocalText(blanks);
        LocalGotoXY(37, 20);
        RemotePromptBlanks(blanks);
    }
    IdleRestart();
    Key key;
    // A blank stands for "no key yet", so a typed blank is swallowed.
    while (key.code == ' ') {
        if (LineDropped()) FatalError(kCarrierLost);
        // At the command prompt the caller's screen can be drawn whole,
        // once output he did not take was dropped and his line takes again.
        if (clearPrompt && RemoteRedrawIfLost()) RemotePromptBlanks(blanks);
        if (AnyKeyWaiting()) {
            key = ReadWaitingKey();
            continue;
        }
        IdleWatch();
        Platform::WaitForInput(kPollMs, !Door.LocalMode);
    }
    if (key.code != 0) {
        EchoLocal(Upper(key.code));
        RemoteSend(std::string_view(reinterpret_cast<const char*>(&key.code), 1));
        // The echo goes out before the command runs: a command that waits
        // (for a node's lock, a long scan) must not leave the caller
        // wondering whether his key arrived.
        FlushOutput();
        return Upper(key.code);
    }
    switch (key.second) {
        case kScanLeft: return '<';
        case kScanRight: return '>';
        case kScanHome: return kKeyHome;
        case kScanEnd: return kKeyEnd;
        default: return 0;
    }
}

void InputText(std::string& text, bool mask, std::uint8_t maximum, const CharSet& allowed) {
    Door.InputCarrierLost = false;
    IdleRestart();
    std::size_t p = 1;
    for (;;) {
        if (LineDropped()) {
            Door.InputCarrierLost = true;
            return;
        }
        if (!AnyKeyWaiting()) {
            IdleWatch();
            Platform::WaitForInput(kPollMs, !Door.LocalMode);
            continue;
        }
        Key key = ReadWaitingKey();
        if (key.code == 0) {
            if (key.second == kScanLeft && p > 1) {
                --p;
                LocalText("\b");
                RemoteSend("\x1b[1D");
            } else if (key.second == kScanRight && p < text.size()) {
                char shown = mask ? '*' : text[p - 1];
                WriteFieldBoth("", std::string_view(&shown, 1));
                ++p;
            }
        }
        bool typed = key.code != 8 && key.code != 13 && Allowed(key, allowed);
        if (typed) {
            // A character beyond the text's length is not part of the text.
            if (p <= text.size()) text[p - 1] = static_cast<char>(key.code);
            ++p;
            char shown = mask ? '*' : static_cast<char>(key.code);
            RemoteSend(std::string_view(&shown, 1));
            LocalText(ControlsAsBlanks(std::string_view(&shown, 1)));
        } else if (key.code == 8 && p > 1) {
            if (p - 1 <= text.size()) text[p - 2] = ' ';
            --p;
            RemoteSend("\b \b");
            LocalText("\b \b");
        }
        if (key.code == 13) return;
        if (p == static_cast<std::size_t>(maximum) + 1) return;
    }
}

bool KeyWaiting() {
    FlushOutput();
    return AnyKeyWaiting();
}
