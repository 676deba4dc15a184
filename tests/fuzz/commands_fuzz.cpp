// The whole command loop in process, over a Users.Bbs of records made from
// the input and the caller's keys from the input, with a macro file and an
// info file, on the fake terminal and line; the caller hangs up when his keys run out. Every record above the
// caller's level carries marker texts in all its text fields, texts that
// hold a "[" (which a caller can never have echoed: it starts a special
// key). What must hold:
//   - no marker ever reaches either side, nor Report.txt;
//   - a record above the caller's level is never written: its 158 bytes
//     are as they were;
//   - the file grows only by whole records, one at most for each "@";
//   - the run ends only by the lost carrier, by "Q", or with "Users.Bbs
//     Not found" once no record the caller may see is left.
// Input: the caller's level (two bytes), the number of records (one byte,
// 1 to 8), 158 bytes for each record, then the keys.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/control/commands.h"
#include "door/form/form.h"
#include "door/userfile/user_file.h"
#include "platform/process.h"
#include "tests/fuzz/fuzz_door.h"
#include "tests/fuzz/fuzz_exit.h"
#include "tests/support/fixtures.h"

namespace {

void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "commands_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

const char kMarker[] = "Z[Q";

template <std::size_t N>
void Mark(ShortString<N>& field, int record, char what) {
    std::string text = std::string(kMarker) + static_cast<char>('0' + record) + what;
    field.Assign(text);
}

// One folder for the whole run: Users.Bbs, and Report.txt in the working
// directory.
const Fixtures::TempFolder& Folder() {
    static Fixtures::TempFolder folder;
    static bool entered = false;
    if (!entered) {
        if (chdir(folder.dir.c_str()) != 0) Fail("no working folder");
        entered = true;
    }
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint16_t caller = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    const std::size_t count = data[2] % 8 + 1;
    if (size < 3 + count * 158) return 0;
    const std::string keys(reinterpret_cast<const char*>(data + 3 + count * 158),
                           size - 3 - count * 158);

    std::vector<UserRecord> users;
    std::vector<bool> hidden;
    for (std::size_t i = 0; i < count; ++i) {
        UserRecord u = FuzzDoor::RecordFrom(data + 3 + i * 158, 158);
        // The door starts on record 0: the first record the caller may see.
        if (i == 0 && u.Security.Get() > caller) u.Security.Set(caller);
        const bool above = u.Security.Get() > caller;
        if (!above) {
            // A record the caller may see holds no marker of its own: no "["
            // in its texts.
            auto* bytes = reinterpret_cast<std::uint8_t*>(&u);
            for (std::size_t b = 0; b < offsetof(UserRecord, Attribute); ++b)
                if (bytes[b] == '[') bytes[b] = ']';
        } else {
            const int n = static_cast<int>(i);
            Mark(u.Name, n, 'N');
            Mark(u.Location, n, 'L');
            Mark(u.Password, n, 'P');
            Mark(u.BusinessPhone, n, 'B');
            Mark(u.HomePhone, n, 'H');
            Mark(u.LastTime, n, 't');
            u.LastDate.Assign(std::string(kMarker) + static_cast<char>('0' + n) + "DATE");
        }
        users.push_back(u);
        hidden.push_back(above);
    }
    const Fixtures::TempFolder& folder = Folder();
    static bool written = false;
    if (!written) {
        // A macro for every name the caller may type in one key, and an
        // entry for every name: "M", "a", Enter and "X" all lead somewhere.
        Fixtures::WriteFileBytes(folder.Path("macros.txt"),
                                 "MACRONAME A\r\nSECURITY 65535\r\nFLAGS B XOXOXOXO\r\n"
                                 "NETMAILCREDIT 9\r\nNOKILL    ON\r\nIGNOREDL OFF\r\n"
                                 "MACRONAME\r\nSECURITY 1\r\nFLAGS A --------\r\n");
        Fixtures::WriteFileBytes(folder.Path("info.txt"), "before\r\n* a header\r\nnotes\r\n");
        written = true;
    }
    const std::string usersPath = folder.Path("Users.Bbs");
    Fixtures::WriteUsersBbs(usersPath, users);
    std::remove(folder.Path("Report.txt").c_str());
    const std::string before = Fixtures::ReadFileBytes(usersPath);

    FuzzDoor::Reset(false, caller);
    Door.SystemPath = folder.dir + "/";
    Door.MacroFilePath = folder.Path("macros.txt");
    Door.InfoFilePath = folder.Path("info.txt");
    Fake::TypeLine(keys);
    const bool ended = FuzzExit::Ends([] {
        Door.CurrentRecordNumber = 0;
        if (!ReadUser(Door.CurrentUser, Door.CurrentRecordNumber)) Fail("no Users.Bbs");
        CountUsers();
        DrawForm();
        ShowUserValues();
        RunCommandLoop();
    });
    if (!ended) Fail("the command loop returned");
    const std::string& report = Platform::LastReport();
    // Users.Bbs's message names the path tried (or says no record is left).
    if (!report.empty() && report != "Carrier lost" &&
        report.rfind("Users.Bbs Not found in path pointed to by Config.Ra: ", 0) != 0)
        Fail("an unexpected end:", report);

    for (const std::string* out : {&Fake::LocalOutput(), &Fake::LineOutput()})
        if (out->find(kMarker) != std::string::npos) Fail("a record above the caller's level was shown");
    if (Fixtures::FileExists(folder.Path("Report.txt")) &&
        Fixtures::ReadFileBytes(folder.Path("Report.txt")).find(kMarker) != std::string::npos)
        Fail("a record above the caller's level was reported");

    const std::string after = Fixtures::ReadFileBytes(usersPath);
    if (after.size() < before.size() || (after.size() - before.size()) % 158 != 0)
        Fail("the file changed its size by other than whole records");
    const std::size_t added = (after.size() - before.size()) / 158;
    if (added > static_cast<std::size_t>(std::count(keys.begin(), keys.end(), '@')))
        Fail("more records appended than new users started");
    for (std::size_t i = 0; i < count; ++i)
        if (hidden[i] && after.compare(i * 158, 158, before, i * 158, 158) != 0)
            Fail("a record above the caller's level was written", std::to_string(i));
    return 0;
}
