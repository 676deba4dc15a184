#include "door/state/journal.h"

#include "door/state/door_state.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

std::string journalPath;

void JournalEnd(int code, const std::string& report) {
    JournalWrite("ended, code " + std::to_string(code) + (report.empty() ? "" : ": " + report));
}

}  // namespace

void JournalStart() {
    journalPath = Platform::GetEnvironment("KIVRA_JOURNAL");
    if (!journalPath.empty()) Platform::SetEndNote(JournalEnd);
}

bool JournalEnabled() { return !journalPath.empty(); }

bool JournalWrite(const std::string& entry) {
    if (journalPath.empty()) return true;
    const std::string line = Platform::UtcTimestamp() + " security " +
                             std::to_string(Door.CallerSecurity) + " " + entry + "\n";
    return Platform::AppendToFile(journalPath, line);
}

std::string JournalQuoted(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
