// The script runner: a line is split into words and byte strings, matched
// against the table of step forms, and run by that form's step. Every wait is
// bounded by the session's timeout, so a door that hangs fails its test with
// a dump instead of hanging the suite.
#include "tests/support/script_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace E2e {

namespace {

using Clock = std::chrono::steady_clock;

// How long a step that proves an absence watches before it believes it.
constexpr int kSettleMs = 300;

// One piece of a script line. The flag keeps a quoted "5" apart from a bare 5: Match lets byte
// strings fill only BYTES and bare words fill everything else.
struct Token {
    bool isBytes = false;
    std::string text;
};

// The values a step form captured, in order of appearance.
struct Args {
    // Keeps its default for forms without SIDE; their steps do not read it.
    Side side = Side::Local;
    std::vector<long> numbers;
    std::vector<std::string> words;
    std::string bytes;
};

// A step's outcome: empty when it held, otherwise why not.
using Outcome = std::string;
using StepFn = Outcome (*)(Session&, const Args&);

// The whole word must be a decimal number: strtol stops at the x of "12x", so that is refused. A
// minus sign is accepted, so a caller that cannot use a negative value checks for it. The value
// may be overwritten even when the result is false.
bool ParseNumber(const std::string& word, long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return *end == '\0';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one quoted string at text[at] (the opening quote); false on a bad one.
bool ParseQuoted(std::string_view text, std::size_t& at, std::string& out, std::string& error) {
    // On success at ends just past the closing quote, where Tokenize goes on reading.
    ++at;
    while (at < text.size() && text[at] != '"') {
        char c = text[at++];
        if (c != '\\') { out += c; continue; }
        // A backslash at the very end of the text leaves the loop with at at the end, and is then
        // reported as an unterminated string.
        if (at >= text.size()) break;
        char e = text[at++];
        switch (e) {
            case 'e': out += '\x1b'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            // One digit only, not a C octal escape: \012 gives a zero byte followed by the
            // characters 1 and 2. The zero does not end the string, since std::string counts its
            // length.
            case '0': out += '\0'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'x': {
                // Exactly two digits are taken, unlike in C: \x1b gives 1 * 16 + 11 = 27, and
                // \x41B is the letter A followed by B. Bounds are checked for each digit, so a
                // string cut off here fails cleanly.
                int high = at < text.size() ? HexDigit(text[at]) : -1;
                int low = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
                if (high < 0 || low < 0) { error = "\\x needs two hex digits"; return false; }
                out += static_cast<char>(high * 16 + low);
                at += 2;
                break;
            }
            default: error = std::string("unknown escape \\") + e; return false;
        }
    }
    if (at >= text.size()) { error = "unterminated string"; return false; }
    ++at;
    return true;
}

// An empty piece still makes a token, so that "" fills a BYTES part instead of vanishing. A bare
// word in between ends the joining, because only the last token is looked at.
void AddBytes(std::vector<Token>& tokens, const std::string& piece) {
    if (!tokens.empty() && tokens.back().isBytes) tokens.back().text += piece;
    else tokens.push_back({true, piece});
}

// Words and byte strings; strings and $names in a row (N*"x" repeats among
// them) join into one byte token.
bool Tokenize(std::string_view text, const std::map<std::string, std::string>& names,
              std::vector<Token>& tokens, std::string& error) {
    std::size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r') { ++at; continue; }
        // A comment starts only where a new piece would start: a # inside a word belongs to the
        // word, and one inside quotes has already been consumed by ParseQuoted.
        if (c == '#') break;
        std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '"') ++at;
        // The word also stops at a quote, so 3*"ab" arrives here as 3* with the quote next, and
        // the code below can read the count from it.
        std::string word(text.substr(start, at - start));
        if (at >= text.size() || text[at] != '"') {
            // Names are replaced while the line is read, before its step runs. So a name must come
            // from an earlier line, and let x $x "!" appends to the old value of x. A lone $ stays
            // a plain word.
            if (word.size() > 1 && word[0] == '$') {
                auto named = names.find(word.substr(1));
                if (named == names.end()) {
                    error = "no bytes are named " + word;
                    return false;
                }
                AddBytes(tokens, named->second);
            } else {
                tokens.push_back({false, word});
            }
            continue;
        }
        // Without a prefix the string is taken once. 3*"ab" gives ababab and 0*"ab" gives an empty
        // byte string; a lone * has no number before it and is an error, as is a word glued to the
        // quote.
        long count = 1;
        if (!word.empty() && (word.back() != '*' ||
                              !ParseNumber(word.substr(0, word.size() - 1), count) || count < 0)) {
            error = "a string may be preceded only by N*";
            return false;
        }
        std::string once, piece;
        if (!ParseQuoted(text, at, once, error)) return false;
        for (long i = 0; i < count; ++i) piece += once;
        AddBytes(tokens, piece);
    }
    return true;
}

// ---- Helpers of the steps.

std::string& SideBytes(Session& s, Side side) {
    return side == Side::Local ? s.process.localBytes : s.process.lineBytes;
}

// The offset into the side's bytes up to which the script has accounted for them. It is returned
// by reference because ExpectBytes, ExpectNextBytes and Mark move it; the other steps only search
// or compare from it.
std::size_t& SideMark(Session& s, Side side) {
    return side == Side::Local ? s.localMark : s.lineMark;
}

// Pumps until the test holds or the time is up; gives whether it held.
bool WaitUntil(Session& s, int timeoutMs, const std::function<bool()>& holds) {
    // A steady clock, so that a change of the system's time neither cuts the wait short nor
    // stretches it.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline is looked at: a condition that already holds passes even with
        // a timeout of 0, and what the last pump brought in is still judged.
        if (holds()) return true;
        if (Clock::now() >= deadline) return false;
        SessionPump(s, 20);
    }
}

// Collects for the settle time (or until the program ends).
void Settle(Session& s) {
    // The early end matters to ExpectRunning, which uses this wait to see whether the program
    // stays alive.
    auto deadline = Clock::now() + std::chrono::milliseconds(kSettleMs);
    while (Clock::now() < deadline) {
        SessionPump(s, 20);
        if (s.process.exited) break;
    }
}

std::string Quote(std::string_view bytes) {
    std::string quoted = "\"";
    quoted += EscapeBytes(bytes);
    quoted += '"';
    return quoted;
}

Outcome Send(Session& s, const Args& a) {
    // Checked first to tell a missing line apart from a failed write; the descriptor is negative
    // both without a line and after a hangup.
    if (a.side == Side::Line && s.process.lineMaster < 0)
        return "there is no caller's line (not started with one, or hung up)";
    if (!PtySend(s.process, a.side, a.bytes)) return "could not send to the program";
    return "";
}

// Searches anywhere after the mark, so bytes before the match are skipped and cannot be matched by
// a later step. ExpectNextBytes is the strict form that allows nothing in between.
Outcome ExpectBytes(Session& s, const Args& a) {
    std::size_t found = std::string::npos;
    bool held = WaitUntil(s, s.timeoutMs, [&] {
        found = SideBytes(s, a.side).find(a.bytes, SideMark(s, a.side));
        // The program's end also ends the wait, so a crash is reported at once and not after the
        // full timeout. Hence held can be true with nothing found, which selects the message
        // below.
        return found != std::string::npos || s.process.exited;
    });
    found = SideBytes(s, a.side).find(a.bytes, SideMark(s, a.side));
    if (found == std::string::npos)
        return std::string(held ? "the program ended before " : "timed out waiting for ") +
               Quote(a.bytes) + " on the " + SideName(a.side) + " side";
    // With the mark at 10 and a two-byte string found at 14, the mark moves to 16, so the same
    // bytes cannot satisfy two steps.
    SideMark(s, a.side) = found + a.bytes.size();
    return "";
}

Outcome ExpectNextBytes(Session& s, const Args& a) {
    const std::string& bytes = SideBytes(s, a.side);
    std::size_t& mark = SideMark(s, a.side);
    // Waits for enough bytes to compare, not for the right ones: a wrong answer of full length
    // fails without using up the timeout.
    WaitUntil(s, s.timeoutMs, [&] { return bytes.size() >= mark + a.bytes.size() || s.process.exited; });
    // substr throws when its start lies beyond the end, so the start is held to the size.
    std::string_view next = std::string_view(bytes).substr(mark < bytes.size() ? mark : bytes.size());
    if (next.substr(0, a.bytes.size()) == a.bytes) {
        mark += a.bytes.size();
        return "";
    }
    return "the " + std::string(SideName(a.side)) + " side received next " +
           Quote(next.substr(0, a.bytes.size() + 16)) + ", not " + Quote(a.bytes);
}

// Looks only past the mark, and leaves the mark where it is: bytes that arrived meanwhile can
// still be matched by the next step.
Outcome ExpectNoBytes(Session& s, const Args& a) {
    Settle(s);
    std::size_t found = SideBytes(s, a.side).find(a.bytes, SideMark(s, a.side));
    if (found == std::string::npos) return "";
    return Quote(a.bytes) + " arrived on the " + SideName(a.side) + " side, at byte " +
           std::to_string(found);
}

Outcome ExpectQuiet(Session& s, const Args& a) {
    Settle(s);
    const std::string& bytes = SideBytes(s, a.side);
    if (bytes.size() <= SideMark(s, a.side)) return "";
    return "the " + std::string(SideName(a.side)) + " side received " +
           Quote(std::string_view(bytes).substr(SideMark(s, a.side)));
}

Outcome Mark(Session& s, const Args& a) {
    // Takes in what has already arrived, so that those bytes fall before the new mark and not
    // after it.
    SessionPump(s, 0);
    SideMark(s, a.side) = SideBytes(s, a.side).size();
    return "";
}

// The expected text is UTF-8 on either side, since ScreenText gives UTF-8 even for a code page 437
// screen.
Outcome ExpectScreenText(Session& s, const Args& a) {
    int column = static_cast<int>(a.numbers[0]), row = static_cast<int>(a.numbers[1]);
    // The reference is to the session's own screen, which each pump inside WaitUntil draws on, so
    // the test below sees the fresh state every time.
    Screen& screen = SessionScreen(s, a.side);
    // Continuation bytes are not counted: "╔═" is six bytes but gives 2.
    int length = 0;
    // The text's length in cells: one per UTF-8 character.
    for (unsigned char c : a.bytes) length += (c & 0xC0) != 0x80;
    std::string shown;
    WaitUntil(s, s.timeoutMs, [&] {
        shown = ScreenText(screen, column, row, length);
        return shown == a.bytes;
    });
    if (shown == a.bytes) return "";
    return "the " + std::string(SideName(a.side)) + " screen shows \"" + shown + "\" at " +
           std::to_string(column) + "," + std::to_string(row) + ", not \"" + a.bytes + "\"";
}

// ScreenRow drops trailing blanks, so expected text that ends in a space cannot match, and ""
// stands for a blank row.
Outcome ExpectRow(Session& s, const Args& a) {
    int row = static_cast<int>(a.numbers[0]);
    Screen& screen = SessionScreen(s, a.side);
    std::string shown;
    WaitUntil(s, s.timeoutMs, [&] {
        shown = ScreenRow(screen, row);
        return shown == a.bytes;
    });
    if (shown == a.bytes) return "";
    return "row " + std::to_string(row) + " of the " + SideName(a.side) + " screen is \"" + shown +
           "\", not \"" + a.bytes + "\"";
}

Outcome ExpectBlank(Session& s, const Args& a) {
    Screen& screen = SessionScreen(s, a.side);
    if (WaitUntil(s, s.timeoutMs, [&] { return ScreenBlank(screen); })) return "";
    return "the " + std::string(SideName(a.side)) + " screen is not blank";
}

Outcome ExpectColour(Session& s, const Args& a) {
    int column = static_cast<int>(a.numbers[0]), row = static_cast<int>(a.numbers[1]);
    // The value ScreenCellStyle gives for the default colour, so "default" needs no case of its
    // own in the comparison.
    long want = -1;
    if (a.words[0] != "default" && !ParseNumber(a.words[0], want))
        return "a colour is a palette index or \"default\", not " + a.words[0];
    // Left empty when the step names only a colour; boldness is then not compared at all.
    std::optional<bool> wantBold;
    if (a.words.size() > 1) {
        if (a.words[1] != "bold" && a.words[1] != "normal")
            return "after the colour comes bold or normal, not " + a.words[1];
        wantBold = a.words[1] == "bold";
    }
    Screen& screen = SessionScreen(s, a.side);
    CellStyle style;
    auto holds = [&] {
        style = ScreenCellStyle(screen, column, row);
        return style.foreground == want && (!wantBold || style.bold == *wantBold);
    };
    if (WaitUntil(s, s.timeoutMs, holds)) return "";
    return "the cell " + std::to_string(column) + "," + std::to_string(row) + " of the " +
           SideName(a.side) + " screen has foreground " + std::to_string(style.foreground) +
           (style.bold ? " bold" : " normal") + " (-1 is the default)";
}

Outcome ExpectCursor(Session& s, const Args& a) {
    Screen& screen = SessionScreen(s, a.side);
    int column = 0, row = 0;
    auto holds = [&] {
        ScreenCursor(screen, column, row);
        return column == a.numbers[0] && row == a.numbers[1];
    };
    if (WaitUntil(s, s.timeoutMs, holds)) return "";
    return "the " + std::string(SideName(a.side)) + " cursor is at " + std::to_string(column) +
           "," + std::to_string(row);
}

Outcome ExpectExit(Session& s, const Args& a) {
    if (!PtyWaitExit(s.process, s.timeoutMs)) return "the program did not end";
    // PtyWaitExit only collects bytes, knowing nothing of the screens. This pump draws them, so
    // that screen steps after the exit see the program's last output.
    SessionPump(s, 0);
    // An end by signal counts as 128 plus its number, so "expect exit 143" accepts a program ended
    // by SIGTERM (15).
    if (s.process.exitCode == a.numbers[0]) return "";
    std::string how = s.process.termSignal
                          ? "was ended by signal " + std::to_string(s.process.termSignal)
                          : "ended with code " + std::to_string(s.process.exitCode);
    return "the program " + how;
}

Outcome ExpectRunning(Session& s, const Args&) {
    Settle(s);
    if (!s.process.exited) return "";
    return "the program ended with code " + std::to_string(s.process.exitCode);
}

Outcome NeedUsers(const Session& s) {
    if (s.usersPath.empty()) return "the session has no Users.Bbs";
    if (!Fixtures::FileExists(s.usersPath)) return s.usersPath + " does not exist";
    return "";
}

// Reads the file once, as it is now, without waiting. A script that expects a change should first
// wait for something the program does after writing it.
Outcome ExpectRecord(Session& s, const Args& a) {
    if (Outcome missing = NeedUsers(s); !missing.empty()) return missing;
    std::vector<UserRecord> users = Fixtures::ReadUsersBbs(s.usersPath);
    long n = a.numbers[0];
    // Records count from 0: with 3 in the file, 0 to 2 are accepted.
    if (n < 0 || n >= static_cast<long>(users.size()))
        return "Users.Bbs holds " + std::to_string(users.size()) + " records, no record " +
               std::to_string(n);
    // An unknown field name gives no value, which is reported with the list of names, apart from a
    // field whose content differs.
    std::optional<std::string> value = Fixtures::UserFieldText(users[n], a.words[0]);
    if (!value) return "no field " + a.words[0] + "; the fields are " + Fixtures::UserFieldNames();
    if (*value == a.bytes) return "";
    return "record " + std::to_string(n) + " has " + a.words[0] + " " + Quote(*value);
}

Outcome ExpectRecords(Session& s, const Args& a) {
    if (Outcome missing = NeedUsers(s); !missing.empty()) return missing;
    std::size_t count = Fixtures::ReadUsersBbs(s.usersPath).size();
    if (static_cast<long>(count) == a.numbers[0]) return "";
    return "Users.Bbs holds " + std::to_string(count) + " records";
}

Outcome ExpectUsersUnchanged(Session& s, const Args&) {
    if (Outcome missing = NeedUsers(s); !missing.empty()) return missing;
    std::string now = Fixtures::ReadFileBytes(s.usersPath);
    if (now == s.usersAtStart) return "";
    // When one version is merely the start of the other, this stops at the shorter one's length,
    // the first byte that only one of them has.
    std::size_t at = 0;
    while (at < now.size() && at < s.usersAtStart.size() && now[at] == s.usersAtStart[at]) ++at;
    return "Users.Bbs changed: " + std::to_string(s.usersAtStart.size()) + " bytes before, " +
           std::to_string(now.size()) + " now, first difference at byte " + std::to_string(at) +
           " (record " + std::to_string(at / kUserRecordSize) + ")";
}

Outcome ExpectSettingsRestored(Session& s, const Args&) {
    // Judged only after the end, because a running program may still put the settings back.
    if (!s.process.exited) return "the program is still running";
    termios after{};
    if (!PtyLocalSettings(s.process, after)) return "the console's settings cannot be read";
    std::string difference = TermiosDifference(s.process.localSettingsBefore, after);
    if (difference.empty()) return "";
    return "the console's settings were not restored: " + difference;
}

Outcome ExpectSettingsRaw(Session& s, const Args&) {
    termios now{};
    if (!PtyLocalSettings(s.process, now)) return "the console's settings cannot be read";
    // Raw means here that both line buffering and echo are off; other flags are not judged. The
    // settings are read once, so the script must first wait until the program has set them.
    if ((now.c_lflag & (ICANON | ECHO)) == 0) return "";
    return "the console is not in raw mode: " + TermiosDifference(s.process.localSettingsBefore, now);
}

// May run while the program does, unlike ExpectLineRestored: it shows that the line has not been
// changed up to now, whereas the other allows changes that were undone by the end.
Outcome ExpectLineUntouched(Session& s, const Args&) {
    termios now{};
    if (!PtyLineSettings(s.process, now)) return "the session has no caller's line";
    std::string difference = TermiosDifference(s.process.lineSettingsBefore, now);
    if (difference.empty()) return "";
    return "the caller's line was set up: " + difference;
}

Outcome ExpectLineRestored(Session& s, const Args&) {
    if (!s.process.exited) return "the program is still running";
    termios now{};
    if (!PtyLineSettings(s.process, now)) return "the session has no caller's line";
    std::string difference = TermiosDifference(s.process.lineSettingsBefore, now);
    if (difference.empty()) return "";
    return "the caller's line was not given back as it was: " + difference;
}

Outcome ExpectLineRaw(Session& s, const Args&) {
    termios now{};
    if (!PtyLineSettings(s.process, now)) return "the session has no caller's line";
    // Output processing must be off too, which is not asked of the console: with it on, the
    // terminal driver may alter bytes on their way to the caller, such as line feeds.
    if ((now.c_lflag & (ICANON | ECHO)) == 0 && (now.c_oflag & OPOST) == 0) return "";
    return "the caller's line is not in raw mode: " + TermiosDifference(s.process.lineSettingsBefore, now);
}

Outcome Hangup(Session& s, const Args&) {
    // Also true after an earlier hangup, so a second one in the same session fails.
    if (s.process.lineMaster < 0) return "there is no caller's line to hang up";
    PtyHangupLine(s.process);
    return "";
}

Outcome SendSignal(Session& s, const Args& a) {
    struct Named { const char* name; int number; };
    static const Named kSignals[] = {
        {"HUP", SIGHUP}, {"TERM", SIGTERM}, {"INT", SIGINT}, {"KILL", SIGKILL},
        {"QUIT", SIGQUIT}, {"USR1", SIGUSR1},
    };
    for (const Named& named : kSignals) {
        if (a.words[0] != named.name) continue;
        PtySignal(s.process, named.number);
        return "";
    }
    return "unknown signal " + a.words[0];
}

Outcome Sleep(Session& s, const Args& a) {
    // Keeps pumping, so that output is collected and a terminal's answers still go out during the
    // pause. Unlike Settle it runs its full time even if the program ends.
    auto deadline = Clock::now() + std::chrono::milliseconds(a.numbers[0]);
    while (Clock::now() < deadline) SessionPump(s, 20);
    return "";
}

Outcome Let(Session& s, const Args& a) {
    // A name given again replaces its old bytes. Names are kept in the session, so later scripts
    // run on the same session know them too.
    s.names[a.words[0]] = a.bytes;
    return "";
}

Outcome SetTimeout(Session& s, const Args& a) {
    // Holds for the rest of the session, not just this script. The settle time of the steps that
    // prove an absence does not change with it.
    s.timeoutMs = static_cast<int>(a.numbers[0]);
    return "";
}

// The step forms. Upper-case words take a value: SIDE (local or line), N (a
// number), WORD (any word), BYTES (a string). The first form that matches
// the whole line is run, so a narrower form stands before a wider one.
struct StepForm {
    const char* form;
    StepFn run;
};

// "local BYTES" and "line BYTES" have the side as a fixed word, not as SIDE, so Match leaves the
// side at its default and their lambdas build new Args that name it.
const StepForm kStepForms[] = {
    // Typing, and the caller's terminal reading or not.
    {"line stops reading", [](Session& s, const Args&) -> Outcome {
         s.process.lineReading = false;
         return "";
     }},
    {"line reads again", [](Session& s, const Args&) -> Outcome {
         s.process.lineReading = true;
         return "";
     }},
    {"local BYTES", [](Session& s, const Args& a) { return Send(s, {Side::Local, {}, {}, a.bytes}); }},
    {"line BYTES", [](Session& s, const Args& a) { return Send(s, {Side::Line, {}, {}, a.bytes}); }},
    {"hangup", Hangup},
    {"signal WORD", SendSignal},
    // Bytes received.
    {"expect line settings untouched", ExpectLineUntouched},
    {"expect line settings restored", ExpectLineRestored},
    {"expect line settings raw", ExpectLineRaw},
    {"expect SIDE next BYTES", ExpectNextBytes},
    {"expect SIDE no BYTES", ExpectNoBytes},
    {"expect SIDE quiet", ExpectQuiet},
    {"expect SIDE BYTES", ExpectBytes},
    {"wait SIDE BYTES", ExpectBytes},
    {"mark SIDE", Mark},
    // Screens.
    {"expect screen SIDE N N BYTES", ExpectScreenText},
    {"wait screen SIDE N N BYTES", ExpectScreenText},
    {"expect row SIDE N BYTES", ExpectRow},
    {"expect blank SIDE", ExpectBlank},
    {"expect colour SIDE N N WORD WORD", ExpectColour},
    {"expect colour SIDE N N WORD", ExpectColour},
    {"expect cursor SIDE N N", ExpectCursor},
    // The program and its files.
    {"expect exit N", ExpectExit},
    {"expect running", ExpectRunning},
    {"expect record N WORD BYTES", ExpectRecord},
    {"expect records N", ExpectRecords},
    {"expect users unchanged", ExpectUsersUnchanged},
    {"expect settings restored", ExpectSettingsRestored},
    {"expect settings raw", ExpectSettingsRaw},
    // Time.
    {"sleep N", Sleep},
    {"timeout N", SetTimeout},
    {"let WORD BYTES", Let},
};

bool Match(const char* form, const std::vector<Token>& tokens, Args& args) {
    std::istringstream parts(form);
    std::string part;
    std::size_t i = 0;
    // RunScript passes the same args for form after form. "expect colour local 1 2 7" first fills
    // numbers with 1 and 2 from the two-WORD form before that fails; without this reset the next
    // form would end up with 1, 2, 1, 2.
    args = Args{};
    while (parts >> part) {
        if (i >= tokens.size()) return false;
        const Token& t = tokens[i++];
        if (part == "BYTES") {
            if (!t.isBytes) return false;
            args.bytes = t.text;
            continue;
        }
        if (t.isBytes) return false;
        if (part == "SIDE") {
            if (t.text != "local" && t.text != "line") return false;
            args.side = t.text == "local" ? Side::Local : Side::Line;
        } else if (part == "N") {
            long value = 0;
            if (!ParseNumber(t.text, value)) return false;
            args.numbers.push_back(value);
        } else if (part == "WORD") {
            // Takes a number as well, as text. Colours rely on this, since "7" and "default" stand
            // in the same place; ExpectColour parses the number itself.
            args.words.push_back(t.text);
        } else if (t.text != part) {
            return false;
        }
    }
    // Leftover tokens refuse the form, so a shorter form cannot take a longer line and quietly
    // ignore its end.
    return i == tokens.size();
}

}  // namespace

bool StartProgram(Session& s, const SpawnOptions& options, const std::string& usersPath) {
    std::string error;
    ScreenOpen(s.local, options.utf8 ? Charset::Utf8 : Charset::Cp437, options.columns,
               options.rows);
    // Opened even when the program has no caller's line: SessionPump syncs both screens without
    // asking, and this one then simply gets no bytes.
    ScreenOpen(s.line, Charset::Cp437, options.columns, options.rows);
    s.line.homeOnClear = true;
    s.line.ansiSysCursorSave = true;
    s.usersPath = usersPath;
    // A test may have put a directory (or nothing) where Users.Bbs goes.
    std::error_code ec;
    // Taken before the program starts, so that ExpectUsersUnchanged compares with what the program
    // found. With the error code passed, a path that cannot be examined counts as no regular file
    // and does not throw.
    if (!usersPath.empty() && std::filesystem::is_regular_file(usersPath, ec))
        s.usersAtStart = Fixtures::ReadFileBytes(usersPath);
    if (!PtySpawn(s.process, options, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

bool StartDoor(Session& s, const Fixtures::BbsFolder& bbs, const DoorOptions& options) {
    SpawnOptions spawn;
    spawn.program = options.program.empty() ? std::string(KIVRA_EXE) : options.program;
    spawn.args = options.args;
    spawn.workDir = bbs.Dir();
    spawn.env = {{"RA", bbs.Dir()}};
    spawn.env.insert(spawn.env.end(), options.env.begin(), options.env.end());
    spawn.utf8 = options.utf8;
    spawn.callerLine = options.callerLine;
    spawn.localInput = options.localInput;
    spawn.fileSizeLimit = options.fileSizeLimit;
    spawn.umask = options.umask;
    spawn.columns = options.columns;
    spawn.rows = options.rows;
    spawn.inheritFds = options.inheritFds;
    if (!StartProgram(s, spawn, bbs.UsersPath())) return false;
    // Must follow StartProgram, which opens this screen as code page 437 and would overwrite the
    // choice. Nothing has been pumped yet, so no byte has been drawn under the earlier setting.
    s.line.charset = options.callerCharset;
    s.line.homeOnClear = options.callerCharset == Charset::Cp437;
    s.line.answers = options.callerAnswers;
    return true;
}

// The path by which the runner's steps bring bytes to the screens: collect, draw, then answer.
// Both full byte strings are passed each time, because each screen remembers how much it has
// drawn.
void SessionPump(Session& s, int timeoutMs) {
    PtyPump(s.process, timeoutMs);
    ScreenSync(s.local, s.process.localBytes);
    ScreenSync(s.line, s.process.lineBytes);
    // A terminal's answers go back on its side, as the terminal sends them.
    for (Side side : {Side::Local, Side::Line}) {
        Screen& screen = side == Side::Local ? s.local : s.line;
        if (screen.replies.empty()) continue;
        PtySend(s.process, side, screen.replies);
        // Cleared once sent, so that an answer does not go out again with the next pump.
        screen.replies.clear();
    }
}

Screen& SessionScreen(Session& s, Side side) {
    SessionPump(s, 0);
    return side == Side::Local ? s.local : s.line;
}

std::string SessionDump(Session& s) {
    SessionPump(s, 0);
    std::string out;
    for (Side side : {Side::Local, Side::Line}) {
        // The slave's path is asked for, not the master, which is -1 after a hangup: what the
        // caller saw before the line dropped still belongs in the dump.
        if (side == Side::Line && s.process.lineSlavePath.empty()) continue;
        const std::string& bytes = SideBytes(s, side);
        std::size_t mark = SideMark(s, side);
        std::string_view unmatched = std::string_view(bytes).substr(mark < bytes.size() ? mark : bytes.size());
        const std::size_t kShown = 1500;
        bool cut = unmatched.size() > kShown;
        // The end is kept because it is nearest to the failure: of 4000 unmatched bytes the first
        // 2500 are dropped.
        if (cut) unmatched = unmatched.substr(unmatched.size() - kShown);
        out += "--- " + std::string(SideName(side)) + " screen\n";
        out += ScreenDump(side == Side::Local ? s.local : s.line);
        out += "--- " + std::string(SideName(side)) + " bytes after the mark (" +
               std::to_string(bytes.size() - mark) + " of " + std::to_string(bytes.size()) +
               ")" + (cut ? ", the last part" : "") + ":\n" + EscapeBytes(unmatched) + "\n";
    }
    if (s.process.exited)
        out += "--- the program has ended, code " + std::to_string(s.process.exitCode) + "\n";
    else
        out += "--- the program is running\n";
    return out;
}

// Stops at the first step that fails, since later ones would build on a state that was not
// reached. Marks, names and the timeout live in the session, so a further script goes on where
// this one ended.
bool RunScript(Session& s, std::string_view script, const char* file, int line) {
    int number = 0;
    while (!script.empty()) {
        std::size_t end = script.find('\n');
        std::string_view text = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        // Blank and comment lines count too, so the number reported is the line's place in the
        // script text.
        ++number;
        std::vector<Token> tokens;
        std::string error;
        Outcome outcome;
        if (!Tokenize(text, s.names, tokens, error)) {
            outcome = "cannot read the step: " + error;
        } else if (tokens.empty()) {
            continue;
        } else {
            const StepForm* step = nullptr;
            Args args;
            for (const StepForm& form : kStepForms)
                if (Match(form.form, tokens, args)) { step = &form; break; }
            if (!step) {
                outcome = "no step has this form (see tests/support/script_runner.h)";
            } else {
                outcome = step->run(s, args);
                // Steps such as Send do not pump themselves; this brings the screens up to date
                // and sends waiting answers before the next step.
                SessionPump(s, 0);
            }
        }
        if (outcome.empty()) continue;
        std::string trimmed(text);
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.erase(trimmed.begin());
        // Reported at the file and line the caller passed in, so that the failure points to the
        // test and not to this function.
        ADD_FAILURE_AT(file, line) << "script line " << number << ": " << trimmed << "\n"
                                   << outcome << "\n"
                                   << SessionDump(s);
        return false;
    }
    return true;
}

}  // namespace E2e
