#include "door/state/journal.h"

#include "platform/files.h"
#include "platform/files_append.h"
#include "platform/line.h"
#include "platform/process.h"

namespace {

// As long as a write-back waits for a record's lock: a node that holds the
// journal's end is writing one line, and one that holds it for good must
// not hold up the door.
constexpr int kLockWaitMs = 2000;

struct Journal {
    std::string path;
    std::string node;
    std::string port = "?";
    std::string security = "?";
    // The lines that could not be written, said again once the door ends.
    int dropped = 0;
    const char* lastFailure = "";
};

Journal journal;

// The working folder as written in the line: plain when it holds nothing
// that could be taken for the next word or end the line, else quoted.
std::string NodeText(const std::string& dir) {
    if (dir.empty()) return "?";
    for (unsigned char c : dir)
        if (c <= ' ' || c == '"' || c == '\\' || c == 127) return JournalQuoted(dir);
    return dir;
}

std::string LinePrefix() {
    return "node " + journal.node + " port " + journal.port + " security " + journal.security + " ";
}

std::string EndEntry(int code, const std::string& message) {
    return "ended, code " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

// The end lines a signal writes from its handler, which can only copy:
// made again whenever the prefix changes.
void PrepareSignalEnds() {
    const std::string prefix = LinePrefix();
    for (const Platform::EndSignal& s : Platform::kEndSignals)
        Platform::SetSignalEndText(s.signal, prefix + EndEntry(s.code, s.name));
}

const char* FailureText(Platform::AppendOutcome outcome) {
    switch (outcome) {
        case Platform::AppendOutcome::Unopenable: return "it cannot be opened";
        case Platform::AppendOutcome::NoReader: return "a FIFO that nobody reads";
        case Platform::AppendOutcome::Busy: return "another program held its end";
        case Platform::AppendOutcome::NoRoom: return "no room for the line";
        case Platform::AppendOutcome::Written: break;
    }
    return "";
}

// Row 22's word of a journal that cannot be written is gone with the
// screen: what was lost is said again once the console is restored.
void SayDroppedLines() {
    if (journal.dropped == 0) return;
    const std::string count = std::to_string(journal.dropped);
    const char* lines = journal.dropped == 1 ? " journal line" : " journal lines";
    // Standard I/O's line is descriptors 0 and 1 under any name.
    const bool stdio = Platform::LineIsStdio();
    Platform::ReportOnStandardError("kivra: " + count + lines + " could not be written: " +
                                        journal.path + ": " + journal.lastFailure,
                                    {Platform::LineInputFd(), stdio ? 0 : -1, stdio ? 1 : -1});
}

void JournalEnd(int code, const std::string& report) {
    JournalWrite(EndEntry(code, report));
    SayDroppedLines();
}

}  // namespace

void JournalStart() {
    journal.path = Platform::GetEnvironment("KIVRA_JOURNAL");
    if (journal.path.empty()) return;
    journal.node = NodeText(Platform::CurrentDirectory());
    Platform::SetEndNote(JournalEnd);
    Platform::SetSignalEndJournal(journal.path, kLockWaitMs);
    PrepareSignalEnds();
}

void JournalSetSecurity(std::uint16_t security) {
    journal.security = std::to_string(security);
    if (JournalEnabled()) PrepareSignalEnds();
}

void JournalSetPort(const std::string& port) {
    journal.port = port;
    if (JournalEnabled()) PrepareSignalEnds();
}

bool JournalEnabled() { return !journal.path.empty(); }

bool JournalWrite(const std::string& entry) {
    if (!JournalEnabled()) return true;
    const std::string line = Platform::UtcTimestamp() + " " + LinePrefix() + entry + "\n";
    const Platform::AppendOutcome outcome =
        Platform::AppendLine(journal.path.c_str(), line.data(), line.size(), kLockWaitMs);
    if (outcome == Platform::AppendOutcome::Written) return true;
    ++journal.dropped;
    journal.lastFailure = FailureText(outcome);
    return false;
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
