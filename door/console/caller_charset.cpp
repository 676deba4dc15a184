// Choosing the caller's character set. The probe is how BBS software finds
// a UTF-8 terminal: a character of two UTF-8 bytes moves a UTF-8 terminal's
// cursor one column, any terminal of single bytes (code page 437, Latin-1)
// two. A terminal that answers no cursor request keeps code page 437, as
// the door has always spoken. Keys the caller types meanwhile stay his.
#include "door/console/caller_charset.h"

#include <string>

#include "door/console/remote.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/wait.h"

namespace {

// Long enough for a telnet caller across the world or a modem's round trip;
// short enough that a terminal that never answers barely delays the form.
// An answer begun by then gets a little longer to end.
constexpr int kAnswerWaitMs = 800;
constexpr int kAnswerEndWaitMs = 400;

// "\r", e-acute in UTF-8, then the cursor position request.
constexpr std::string_view kProbe = "\r\xc3\xa9\x1b[6n";
// Back to the line's start and the probe's traces erased.
constexpr std::string_view kErase = "\r\x1b[K";
constexpr int kUtf8Column = 2;

struct Setting {
    const char* name;
    CallerCharset charset;
};

const Setting kSettings[] = {
    {"cp437", CallerCharset::Cp437},
    {"utf-8", CallerCharset::Utf8},
    {"utf8", CallerCharset::Utf8},
    {"auto", CallerCharset::Auto},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A cursor position answer starts at bytes[at]: its length and column, or 0.
std::size_t AnswerAt(const std::string& bytes, std::size_t at, int& column) {
    std::size_t i = at;
    if (i + 1 >= bytes.size() || bytes[i] != '\x1b' || bytes[i + 1] != '[') return 0;
    i += 2;
    int numbers[2] = {0, 0};
    for (int n = 0; n < 2; ++n) {
        std::size_t digits = 0;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && digits < 4) {
            numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || i >= bytes.size()) return 0;
        if (bytes[i] != (n == 0 ? ';' : 'R')) return 0;
        ++i;
    }
    column = numbers[1];
    return i - at;
}

// The start of an answer is there, its end not yet.
bool AnswerBegun(const std::string& bytes) {
    std::size_t at = bytes.rfind('\x1b');
    if (at == std::string::npos) return false;
    for (std::size_t i = at + 1; i < bytes.size(); ++i) {
        char c = bytes[i];
        bool fits = (i == at + 1) ? c == '[' : ((c >= '0' && c <= '9') || c == ';');
        if (!fits) return false;
    }
    return true;
}

// Whatever the caller sent meanwhile is gathered as it came; the answer,
// once whole, comes out of it.
bool ProbeAnswersUtf8() {
    RemoteSend(kProbe);
    FlushOutput();
    std::string got;
    long long start = Platform::MonotonicMs();
    int column = 0;
    for (;;) {
        while (Platform::LineByteReady()) got += static_cast<char>(Platform::LineReadByte());
        column = TakeCursorAnswer(got);
        if (column != 0 || !CarrierPresent()) break;
        long long waited = Platform::MonotonicMs() - start;
        long long limit = kAnswerWaitMs + (AnswerBegun(got) ? kAnswerEndWaitMs : 0);
        if (waited >= limit) break;
        Platform::WaitForInput(static_cast<int>(limit - waited), true);
    }
    RemoteSend(kErase);
    // An answer that comes later still is one key with no meaning, as every
    // whole escape sequence of the caller's is (platform/line.h).
    Platform::LineUnread(got);
    return column == kUtf8Column;
}

}  // namespace

CallerCharset CallerCharsetSetting(std::string_view value) {
    for (const Setting& s : kSettings)
        if (SameIgnoringCase(value, s.name)) return s.charset;
    return CallerCharset::Cp437;
}

int TakeCursorAnswer(std::string& bytes) {
    for (std::size_t at = bytes.find('\x1b'); at != std::string::npos;
         at = bytes.find('\x1b', at + 1)) {
        int column = 0;
        std::size_t length = AnswerAt(bytes, at, column);
        if (length == 0) continue;
        bytes.erase(at, length);
        return column > 0 ? column : -1;
    }
    return 0;
}

void ChooseCallerCharset() {
    CallerCharset setting = CallerCharsetSetting(Platform::GetEnvironment("KIVRA_CALLER_CHARSET"));
    bool utf8 = setting == CallerCharset::Utf8;
    if (setting == CallerCharset::Auto) utf8 = ProbeAnswersUtf8();
    Platform::LineSetUtf8(utf8);
}
