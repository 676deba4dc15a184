// kivra-demo: writes a demo BBS into a new or empty folder: Config.Ra, a
// Users.Bbs of fifteen varied users, a macro file and an info file, and a
// copy of the door that names those two files (patched at the offsets setup
// writes). The door copied is the Kivra.exe beside this program, so the
// demo shows the colours setup gave the sysop's own door.
//   kivra-demo FOLDER
// It never writes into a folder that holds anything: a demo written over a
// BBS would replace its Users.Bbs.
#include <cstdio>
#include <string>
#include <vector>

#include "common/config_layout.h"
#include "platform/process_info.h"
#include "scripts/tool_files.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::MakeUser;

// Members left out of a braced list keep the defaults of the type MakeUser takes. Designated
// initialisers must follow that type's declaration order, so a value added here goes in its
// member's place, not at the end. The records reach for the ends of the ranges on purpose of
// variety: credit 65535, attribute 0xFF, negative todayK and elapsed down to -32768, and users
// with no password given. UsersBbsBytes keeps this order, so moving an entry moves its record in
// the file.
std::vector<UserRecord> DemoUsers() {
    return {
        MakeUser({.name = "Sysop", .location = "Helsinki", .password = "SECRET",
                  .businessPhone = "358-0-555123", .homePhone = "358-0-555999",
                  .lastTime = "23:59", .lastDate = "12-31-95", .attribute = kAnsiCapable | kNoKill,
                  .flags = {0xFF, 0x0F, 0, 0x80}, .credit = 65535, .security = 65000,
                  .timesCalled = 4711, .uploads = 120, .downloads = 340, .uploadsK = 5120,
                  .downloadsK = 10240, .todayK = 12, .elapsed = 30, .screenLength = 24,
                  .lastPwdChange = 7, .attribute2 = kHotKeyMode}),
        MakeUser({.name = "John Smith", .location = "London", .password = "OPENDOOR",
                  .homePhone = "44-20-123456", .lastTime = "18:02", .lastDate = "01-15-94",
                  .attribute = kAnsiCapable | kClearScreen, .flags = {0x05, 0, 0, 0},
                  .credit = 100, .security = 100, .timesCalled = 52, .uploads = 3,
                  .downloads = 17, .screenLength = 24}),
        MakeUser({.name = "Samuel Adams", .location = "Boston", .password = "BEER",
                  .lastTime = "09:30", .lastDate = "07-04-93", .security = 50,
                  .timesCalled = 8, .todayK = -5, .elapsed = -12, .screenLength = 25}),
        MakeUser({.name = "Adams Sam", .location = "Quincy", .password = "X",
                  .lastTime = "10:00", .lastDate = "03-03-89", .security = 20,
                  .timesCalled = 1, .screenLength = 24}),
        MakeUser({.name = "Maria Virtanen", .location = "Tampere", .password = "KIVI",
                  .lastTime = "07:45", .lastDate = "11-11-99", .attribute = kFullScreenEditor,
                  .flags = {0, 0x81, 0, 0}, .security = 200, .timesCalled = 300,
                  .uploads = 45, .downloads = 60, .screenLength = 50}),
        MakeUser({.name = "Deleted User", .location = "Nowhere", .lastTime = "00:00",
                  .lastDate = "01-01-90", .attribute = kDeleted, .security = 10}),
        MakeUser({.name = "Hans Meier", .location = "Zurich", .password = "BERGE",
                  .lastTime = "12:00", .lastDate = "02-29-96", .attribute = kQuietMode,
                  .credit = 500, .pending = 20, .security = 150, .timesCalled = 77,
                  .screenLength = 24, .lastPwdChange = 30}),
        MakeUser({.name = "Pierre Dupont", .location = "Lyon", .password = "FROMAGE",
                  .lastTime = "21:15", .lastDate = "08-08-88", .attribute = kIgnoreDownload,
                  .security = 80, .timesCalled = 5, .downloadsK = 999, .screenLength = 24}),
        MakeUser({.name = "A Very Long Name Of Thirty-Five Ch", .location = "Twenty-five characters!!",
                  .password = "FIFTEENCHARSPWD", .lastTime = "01:01", .lastDate = "01-01-01",
                  .security = 5, .elapsed = -32768}),
        MakeUser({.name = "Co-Sysop", .location = "Oslo", .password = "FJORD",
                  .lastTime = "16:40", .lastDate = "06-21-97", .attribute = 0xFF,
                  .flags = {0xFF, 0xFF, 0xFF, 0xFF}, .security = 60000, .timesCalled = 999}),
        MakeUser({.name = "Guest", .location = "Anywhere", .lastTime = "08:00",
                  .lastDate = "09-09-99", .security = 0, .screenLength = 24}),
        MakeUser({.name = "Jane Doe", .location = "Toronto", .password = "MAPLE",
                  .lastTime = "14:14", .lastDate = "04-01-98", .attribute = kContinuePrompt,
                  .credit = 250, .security = 120, .timesCalled = 42, .screenLength = 24}),
        // The README's and the manual's name search finds these two (a name
        // that begins with S and holds SMITH, a last call before 1995); not
        // John Smith, and not Sue Smith, who called since.
        MakeUser({.name = "Smith Ann", .location = "Leeds", .password = "ANVIL",
                  .lastTime = "19:30", .lastDate = "06-30-93", .security = 40,
                  .timesCalled = 12, .screenLength = 24}),
        MakeUser({.name = "Sam Smithers", .location = "Cardiff", .password = "HAMMER",
                  .lastTime = "22:05", .lastDate = "10-12-94", .security = 60,
                  .timesCalled = 30, .screenLength = 24}),
        MakeUser({.name = "Sue Smith", .location = "Bristol", .password = "TONGS",
                  .lastTime = "11:11", .lastDate = "05-05-96", .security = 90,
                  .timesCalled = 9, .screenLength = 24}),
    };
}

// CreateFile takes this as a string_view, whose length is counted up to the first NUL: the closing
// NUL is not written, and one placed inside the text would cut the file there. The lines end in CR
// LF, as those of the info file do.
const char kMacros[] =
    "This file holds the door's macros. Lines that do not start with a keyword\r\n"
    "are comments.\r\n"
    "MACRONAME Sysop\r\n"
    "FLAGS A XXXXXXXX\r\n"
    "SECURITY 65000\r\n"
    "NOKILL    ON\r\n"
    "MACRONAME Validate\r\n"
    "SECURITY 100\r\n"
    "NETMAILCREDIT 50\r\n"
    "FLAGS B X-------\r\n"
    "MACRONAME Twit\r\n"
    "SECURITY 5\r\n"
    "IGNOREDL OFF\r\n";

// The names after the asterisks are spelt as in DemoUsers; a user renamed there needs the same
// change here, or the note speaks of nobody in the demo.
const char kInfo[] =
    "Notes about the callers of this board.\r\n"
    "* John Smith -- called first in 1990\r\n"
    "\r\n"
    "Runs a point; asked for more netmail credit.\r\n"
    "* Sysop\r\n"
    "That is me.\r\n";

const char kTool[] = "kivra-demo";

// The number of users is written out here as a word, so it has to be changed by hand when
// DemoUsers gains or loses an entry.
const char kUsage[] =
    "usage: kivra-demo FOLDER\n"
    "       kivra-demo --help | --version\n"
    "Writes a demo BBS into FOLDER, new or empty: Config.Ra, a Users.Bbs of\n"
    "fifteen users, a macro file, an info file and a copy of the door beside\n"
    "this program that names those two files. See kivra(1).\n";

// The two files the demo's door names: each path must fit the settings.
const char kInfoName[] = "knownus.bbs";
// At 10 characters this is shorter than kInfoName with its 11, and main works out its length limit
// from kInfoName alone. If this name ever becomes the longer one, that sum must use it instead.
const char kMacroName[] = "macros.bbs";

// Overwrites one path setting in the door's image, which is held in memory, without moving a byte
// that follows it.
void PatchPath(std::string& exe, std::size_t offset, const std::string& path) {
    std::string field = path;
    // Fills the path with spaces to the full width, so nothing of the earlier setting shows behind
    // it: "/tmp/demo/knownus.bbs" is 21 characters and the rest up to kPathWritten becomes blanks.
    // A longer path would be cut here without a word, which is why main tests the folder's length
    // first.
    field.resize(ConfigLayout::kPathWritten, ' ');
    // As many bytes are taken out as are put in, so the image keeps its size and later offsets
    // still hold.
    exe.replace(offset, field.size(), field);
}

// A door holds the configuration block at its offset, each field with its
// length byte.
bool IsDoor(const std::string& exe) {
    // The size is tested before the loop indexes into the block, so a short or empty file is
    // turned down without being read past its end.
    if (exe.size() < ConfigLayout::kFileOffset + ConfigLayout::kSize) return false;
    // The cast matters where char is signed: a length byte of 200 would otherwise read as -56 and
    // never match.
    for (const ConfigLayout::Field& field : ConfigLayout::kFields)
        if (static_cast<unsigned char>(exe[ConfigLayout::FileOffsetOf(field.blockOffset)]) !=
            field.length)
            return false;
    // Only the length bytes have been compared, not what the fields hold, so a door that setup has
    // already given its own colours and paths still passes.
    return true;
}

// Records are joined with no header and nothing between them.
std::string UsersBbsBytes() {
    std::string bytes;
    for (const UserRecord& user : DemoUsers()) bytes += Fixtures::RecordBytes(user);
    return bytes;
}

// The door comes by value because it is patched here; the caller's copy stays as it was read. Both
// paths start from the absolute folder, so they do not depend on where the door is started.
bool WriteDemo(const std::string& dir, std::string door) {
    PatchPath(door, ConfigLayout::InfoPathOffset(), dir + "/" + kInfoName);
    PatchPath(door, ConfigLayout::MacroPathOffset(), dir + "/" + kMacroName);
    // The chain stops at the first file that fails, and those already created stay, so another run
    // into the same folder is refused until it is emptied. The door comes last: once it is
    // complete, the files it names are there.
    return ToolFiles::CreateFile(kTool, dir + "/Config.Ra",
                                 Fixtures::ConfigRaBytes({.systemPath = dir + "/"})) &&
           ToolFiles::CreateFile(kTool, dir + "/Users.Bbs", UsersBbsBytes()) &&
           ToolFiles::CreateFile(kTool, dir + "/" + kMacroName, kMacros) &&
           ToolFiles::CreateFile(kTool, dir + "/" + kInfoName, kInfo) &&
           ToolFiles::CreateFile(kTool, dir + "/Kivra.exe", door, 0755);
}

}  // namespace

// Ends with 2 for a wrong command line, 1 for a failure later on and 0 when the demo is written.
int main(int argc, char** argv) {
    int answered = Platform::AnswerHelpOrVersion(argc, argv, kTool, kUsage);
    // A negative answer means that neither help nor version was asked for; another value is the
    // exit status.
    if (answered >= 0) return answered;
    if (argc != 2 || argv[1][0] == '\0') {
        Platform::WriteUsageError(kUsage);
        return 2;
    }
    std::string dir = ToolFiles::AbsolutePath(argv[1]);
    // The folder, a "/" and the longer of the two names.
    const std::size_t longest = ConfigLayout::kPathWritten - 1 - (sizeof kInfoName - 1);
    // Tested before the folder is made, so a refusal leaves nothing behind. If kPathWritten were
    // 40, the limit would be 28, and 28 + 1 + 11 fills the field exactly.
    if (dir.size() > longest) {
        std::fprintf(stderr, "%s: %s: too long for the door's file settings (%zu characters at most)\n",
                     kTool, dir.c_str(), longest);
        return 1;
    }
    // Comes before the test for emptiness, so that there is a folder to look into; one that exists
    // already is accepted here. The helper has printed its own message on failure.
    if (!ToolFiles::MakeFolder(kTool, dir)) return 1;
    if (!ToolFiles::FolderIsEmpty(dir)) {
        std::fprintf(stderr, "%s: %s: not empty; the demo goes into a new or empty folder\n",
                     kTool, dir.c_str());
        return 1;
    }
    // Looked for beside the program, not in the current folder, so the tool can be run from
    // elsewhere.
    std::string doorPath = ToolFiles::OwnFolder() + "/Kivra.exe";
    std::string door;
    if (!ToolFiles::ReadWholeFile(kTool, doorPath, door)) return 1;
    // PatchPath writes at fixed offsets into whatever it is given, so the image must be recognised
    // first. A refusal here leaves the new folder empty, and a later run can use it.
    if (!IsDoor(door)) {
        std::fprintf(stderr, "%s: %s: not the Kivra door\n", kTool, doorPath.c_str());
        return 1;
    }
    if (!WriteDemo(dir, door)) return 1;
    // The quotes keep a path with spaces in one piece, and the shell expands PWD after the cd, so
    // RA names the demo folder.
    std::printf("A demo BBS is in %s. Start the door there, at the console:\n"
                "  cd '%s' && RA=\"$PWD\" ./Kivra.exe\n",
                dir.c_str(), dir.c_str());
    return 0;
}
