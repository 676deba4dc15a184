// An info file of any bytes, shown with X for a user of any name, from a
// temporary file over the fake terminal and line; the caller presses a key
// at the wait or hangs up there. What must hold:
//   - both sides get exactly the entry an oracle finds on its own: the
//     first header (a "*" in column 1) that holds the name, upper-cased,
//     then its lines up to the next header, each with its line end, then
//     "Press any key...."; or "No Info found." when no header fits; lines
//     before the first header and other users' entries never;
//   - the record is only read, the values are drawn again afterwards, and
//     the file is closed again.
// Input: a mode byte (bit 0: a key at the wait), the name's length and
// bytes, then the file.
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
#include "door/console/remote.h"
#include "door/extras/user_info.h"
#include "tests/fuzz/fuzz_door.h"
#include "tests/fuzz/fuzz_dos_text.h"
#include "tests/support/fixtures.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "info_fuzz: %s\n", what);
    std::abort();
}

// What one side gets up to the key wait: the message line cleared, then
// the entry on a cleared screen, or the message.
std::string Expected(std::string_view file, const std::string& name, bool local) {
    const std::string go22 = local ? "\x1b[22;1H" : "\x1b[22;1f";
    std::string out = go22 + "\x1b[K\r\n";
    const std::vector<std::string> lines = FuzzDosText::Lines(file);
    const std::string wanted = UpperText(name);
    std::size_t header = 0;
    while (header < lines.size() &&
           !(!lines[header].empty() && lines[header][0] == '*' &&
             UpperText(lines[header]).find(wanted) != std::string::npos))
        ++header;
    if (header == lines.size()) return out + go22 + "No Info found.";
    out += local ? "\x1b[2J\x1b[H" : "\x1b[2J";
    out += lines[header] + "\r\n";
    for (std::size_t i = header + 1; i < lines.size() && (lines[i].empty() || lines[i][0] != '*'); ++i)
        out += lines[i] + "\r\n";
    return out + "Press any key....";
}

int NextFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool key = (data[0] & 1) != 0;
    const std::size_t length = std::min<std::size_t>({data[1], size - 2, 35});
    const std::string name(reinterpret_cast<const char*>(data + 2), length);
    const std::string_view file(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);

    static Fixtures::TempFolder folder;
    const std::string path = folder.Path("info.txt");
    Fixtures::WriteFileBytes(path, file);
    FuzzDoor::Reset();
    Door.CurrentUser.Name.Assign(name);
    Door.CurrentUser.Security.Set(7);
    Door.InfoFilePath = path;
    const UserRecord before = Door.CurrentUser;
    if (key) Fake::TypeLine("k");

    const int freeBefore = NextFreeDescriptor();
    ShowUserInfo();
    if (NextFreeDescriptor() != freeBefore) Fail("the info file was left open");
    if (std::memcmp(&before, &Door.CurrentUser, sizeof before) != 0) Fail("the record changed");

    const std::string& remote = Fake::LineOutput();
    const std::string& local = Fake::LocalOutput();
    const std::string wantRemote = Expected(file, name, false);
    const std::string wantLocal = Expected(file, name, true);
    if (remote.compare(0, wantRemote.size(), wantRemote) != 0) Fail("the caller got another entry");
    if (local.compare(0, wantLocal.size(), wantLocal) != 0) Fail("the console got another entry");
    // The values drawn again at the end: up to the last slot, the last
    // user's number; only up to the name when the caller's key is still
    // waiting (no entry, so no wait that took it).
    // The name's control bytes go to the caller as blanks, as any record
    // text's.
    std::string nameSlot = name;
    for (char& c : nameSlot)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    nameSlot.resize(35, ' ');
    const std::string last = Fake::KeysLeft() > 0
                                 ? "\x1b[5;9f" + Door.ValueColour + nameSlot
                                 : "\x1b[18;70f" + WordToText(Door.LastUserNumber, 5);
    if (remote.size() < last.size() || remote.compare(remote.size() - last.size(), last.size(), last) != 0)
        Fail("the values were not drawn again");
    return 0;
}
