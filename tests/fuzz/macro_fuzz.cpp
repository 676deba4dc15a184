// A macro file of any bytes, applied with M to a record of any 158 bytes:
// the caller types a macro name, the file is read from a temporary file,
// everything over the fake terminal and line. What must hold:
//   - the record ends exactly as the file says, by an oracle that reads
//     the file on its own: the bodies of every macro of that name, their
//     five value keywords at column 1, each line's keywords in order with
//     the columns they took removed; the security level no higher than
//     the caller's;
//   - no other byte of the record changes (flag sets, security, credit and
//     the two switch bits are all a macro can touch);
//   - the console gets nothing the model screen cannot place, and the file
//     is closed again.
// Input: the caller's level (two bytes), the name's length and its bytes
// (as typed: printable, no "["), the record, then the file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "door/console/convert.h"
#include "door/extras/macro.h"
#include "tests/fuzz/fuzz_door.h"
#include "tests/fuzz/fuzz_dos_text.h"
#include "tests/fuzz/fuzz_screen.h"
#include "tests/support/fixtures.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "macro_fuzz: %s\n", what);
    std::abort();
}

bool Starts(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }

std::string TrimTrailing(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void ApplyLine(UserRecord& u, std::string line) {
    struct Keyword {
        std::string_view word;
        std::size_t skip;
    };
    static const Keyword kKeywords[] = {
        {"FLAGS", 8}, {"SECURITY", 9}, {"NETMAILCREDIT", 14}, {"NOKILL", 10}, {"IGNOREDL", 9}};
    for (const Keyword& k : kKeywords) {
        if (!Starts(line, k.word)) continue;
        const std::string value = line.size() > k.skip ? line.substr(k.skip) : "";
        if (k.word == "FLAGS") {
            const char set = line.size() > 6 ? line[6] : ' ';
            if (set >= 'A' && set <= 'D') {
                std::uint8_t& f = u.Flags[set - 'A'];
                for (std::size_t i = 0; i < 8 && i < value.size(); ++i) {
                    const std::uint8_t bit = static_cast<std::uint8_t>(1 << i);
                    if (value[i] == 'X') f |= bit;
                    if (value[i] == '-') f &= static_cast<std::uint8_t>(~bit);
                    if (value[i] == 'O') f ^= bit;
                }
            }
        } else if (k.word == "SECURITY") {
            u.Security.Set(std::min(TextToInt(value), Door.CallerSecurity));
        } else if (k.word == "NETMAILCREDIT") {
            u.Credit.Set(TextToInt(value));
        } else {
            const std::uint8_t bit = k.word == "NOKILL" ? kNoKill : kIgnoreDownload;
            if (value == "ON") u.Attribute |= bit;
            if (value == "OFF") u.Attribute &= static_cast<std::uint8_t>(~bit);
        }
        line.erase(0, std::min(k.skip, line.size()));
    }
}

UserRecord Oracle(UserRecord u, std::string_view file, const std::string& typed) {
    const std::vector<std::string> lines = FuzzDosText::Lines(file);
    const std::string wanted = UpperText(typed);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = UpperText(lines[i]);
        if (!Starts(line, "MACRONAME")) continue;
        std::size_t from = std::min<std::size_t>(10, line.size());
        while (from < line.size() && line[from] == ' ') ++from;
        if (line.substr(from) != wanted) continue;
        std::size_t j = i + 1;
        while (j < lines.size() && !Starts(UpperText(lines[j]), "MACRONAME")) ApplyLine(u, UpperText(lines[j++]));
        i = j;   // the header that ended the body is not looked at again
    }
    return u;
}

int NextFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint16_t caller = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    std::size_t length = std::min<std::size_t>(data[2], size - 3);
    std::string typed;
    for (std::size_t i = 0; i < length && typed.size() < 20; ++i) {
        const char c = static_cast<char>(data[3 + i]);
        if (c >= 32 && c <= 126 && c != '[') typed += c;
    }
    std::size_t at = 3 + length;
    if (size - at < 158) return 0;
    const UserRecord before = FuzzDoor::RecordFrom(data + at, 158);
    at += 158;
    const std::string_view file(reinterpret_cast<const char*>(data + at), size - at);

    static Fixtures::TempFolder folder;
    const std::string path = folder.Path("macros.txt");
    Fixtures::WriteFileBytes(path, file);
    FuzzDoor::Reset(false, caller);
    Door.CurrentUser = before;
    if (Door.CurrentUser.Security.Get() > caller) Door.CurrentUser.Security.Set(caller);
    const UserRecord start = Door.CurrentUser;
    Door.MacroFilePath = path;
    Fake::TypeLine(typed + "\r");
    const int freeBefore = NextFreeDescriptor();
    ApplyMacro();
    if (NextFreeDescriptor() != freeBefore) Fail("the macro file was left open");

    const UserRecord want = Oracle(start, file, TrimTrailing(typed));
    const auto* got = reinterpret_cast<const std::uint8_t*>(&Door.CurrentUser);
    const auto* was = reinterpret_cast<const std::uint8_t*>(&start);
    for (std::size_t i = 0; i < 158; ++i) {
        const bool macroField = (i >= 120 && i < 126) || i == 132 || i == 133;
        const std::uint8_t changed = got[i] ^ was[i];
        if (!macroField && (i != 119 ? changed != 0 : (changed & ~(kNoKill | kIgnoreDownload)) != 0))
            Fail("a byte no macro may touch changed");
    }
    if (std::memcmp(&want, &Door.CurrentUser, sizeof want) != 0) Fail("the record is not what the file says");
    if (Door.CurrentUser.Security.Get() > caller) Fail("a level above the caller's");

    FuzzScreen::Screen console;
    console.cursorFinal = 'H';
    FuzzScreen::Feed(console, Fake::LocalOutput());
    if (!console.fault.empty()) Fail(console.fault.c_str());
    return 0;
}
