// setup's whole run on the scripted console, in a folder of its own with a
// stand-in for the door's executable: what each screen shows, which bytes
// of the file change for which answers, and the ends where Kivra.exe cannot
// be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/config_layout.h"
#include "setup/banner_text.h"
#include "setup/door_executable.h"
#include "setup/line_editor.h"
#include "setup/setup_flow.h"
#include "tests/setup/fake_console.h"
#include "tests/support/fixture_unwritable.h"

namespace {

namespace fs = std::filesystem;
using ConfigLayout::kFileOffset;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A stand-in of the door's executable: bytes of a pattern that no answer of
// setup can produce, with the block as shipped at its offset.
std::string StandInDoor() {
    std::string bytes(kFileOffset + ConfigLayout::kSize + 1800, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 151 + 7) % 256);
    bytes.replace(kFileOffset, ConfigLayout::kSize, ConfigLayout::kShippedBlock,
                  ConfigLayout::kSize);
    return bytes;
}

// What the file must hold after a run: the original with the given bytes
// put at their offsets, and nothing else changed.
struct Patch {
    std::size_t offset;
    std::string bytes;
};
std::string Patched(std::string bytes, std::initializer_list<Patch> patches) {
    for (const Patch& p : patches) bytes.replace(p.offset, p.bytes.size(), p.bytes);
    return bytes;
}

std::string Padded(std::string path) {
    path.resize(ConfigLayout::kPathWritten, ' ');
    return path;
}

// Each test runs in a fresh folder as the current directory, as setup is
// run from the door's folder.
class SetupRun : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kivra-setup-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        SetupFake::Install();
        Setup::Editor = {};
    }
    void TearDown() override {
        Setup::CloseDoorExecutable();
        EXPECT_EQ(chdir(previous.c_str()), 0);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path Door() const { return folder / "Kivra.exe"; }

    fs::path folder, previous;
};

// Blanks in front of the first other character of a screen row.
int Indent(const std::string& row) {
    return static_cast<int>(row.find_first_not_of(' '));
}

TEST_F(SetupRun, ShowsTheBannerThenWaitsBeforeAnyKeyIsRead) {
    WriteWhole(Door(), StandInDoor());
    SetupFake::Type("1{Enter}");
    Setup::ShowBanner();

    EXPECT_EQ(SetupFake::Row(1), "");
    // The logo: REMOTE on five rows indented by 14, ACCESS on five indented
    // by 15, drawn only from the double-line box characters.
    const std::string box = "\xb5\xb9\xba\xbb\xbc\xc6\xc8\xc9\xca\xcb\xcc\xcd\xd0\xd2";
    for (int row = 2; row <= 11; ++row) {
        SCOPED_TRACE("logo row " + std::to_string(row));
        std::string text = SetupFake::Row(row);
        EXPECT_EQ(Indent(text), row <= 6 ? 14 : 15);
        int width = static_cast<int>(text.size()) - Indent(text);
        EXPECT_GE(width, 40);
        EXPECT_LE(width, 65);
        for (std::size_t i = static_cast<std::size_t>(Indent(text)); i < text.size(); ++i)
            EXPECT_TRUE(text[i] == ' ' || box.find(text[i]) != std::string::npos)
                << "byte " << int(static_cast<unsigned char>(text[i])) << " at column " << i + 1;
    }
    EXPECT_EQ(SetupFake::Row(12), "");
    EXPECT_EQ(SetupFake::Row(13), std::string(29, ' ') + "Kivra");
    EXPECT_EQ(SetupFake::Row(14), std::string(31, ' ') + "Setup  program");
    EXPECT_EQ(SetupFake::Row(15), "");
    EXPECT_EQ(SetupFake::Row(16), std::string(32, ' ') + "version 1.10");
    EXPECT_EQ(SetupFake::Row(17), "");
    std::string notice = SetupFake::Row(18);
    EXPECT_EQ(Indent(notice), 29);
    for (char c : notice) EXPECT_TRUE(c >= 32 && c <= 126) << "the notice is plain text";
    EXPECT_EQ(SetupFake::Row(19), "");
    int col = 0, row = 0;
    SetupFake::Cursor(col, row);
    EXPECT_EQ(row, 19) << "each banner line ends with a line end";

    ASSERT_EQ(SetupFake::Sleeps(), std::vector<int>{5000});
    EXPECT_EQ(SetupFake::KeysLeft(), 2) << "no key is read or dropped during the banner";
}

TEST_F(SetupRun, KeysTypedDuringTheBannerGoToTheFirstQuestion) {
    WriteWhole(Door(), StandInDoor());
    SetupFake::Type("8{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
    EXPECT_EQ(Setup::RunSetup(), 0);
    EXPECT_EQ(SetupFake::KeysReadBeforeFirstSleep(), 0);
    EXPECT_EQ(ReadWhole(Door()).substr(ConfigLayout::BoldDigitOffset(1), 4), "1;31");
    EXPECT_FALSE(SetupFake::RanOut());
}

TEST_F(SetupRun, TheColourMenuShowsTheFourteenColoursAndAsksAtColumn22) {
    WriteWhole(Door(), StandInDoor());
    std::string why;
    ASSERT_TRUE(Setup::OpenDoorExecutable(why)) << why;
    struct Menu {
        int field;
        const char* heading;
    };
    for (Menu menu : {Menu{1, "Border Color."}, Menu{2, "Text Color."}, Menu{3, "Value Color."},
                      Menu{4, "Command color."}}) {
        SCOPED_TRACE(menu.heading);
        SetupFake::Install();
        SetupFake::Type("7{Enter}");
        Setup::ColourMenu(menu.field);
        EXPECT_EQ(SetupFake::Row(1), menu.heading);
        EXPECT_EQ(SetupFake::Row(2), " 1. Red.      8. Bold Red.");
        EXPECT_EQ(SetupFake::Row(3), " 2. Green.    9. Bold Green.");
        EXPECT_EQ(SetupFake::Row(4), " 3. Yellow.  10. Bold Yellow.");
        EXPECT_EQ(SetupFake::Row(5), " 4. Blue.    11. Bold Blue.");
        EXPECT_EQ(SetupFake::Row(6), " 5. Magenta. 12. Bold Magenta.");
        EXPECT_EQ(SetupFake::Row(7), " 6. Cyan.    13. Bold Cyan.");
        EXPECT_EQ(SetupFake::Row(8), " 7. White.   14. Bold White.");
        EXPECT_EQ(SetupFake::Row(9), "");
        EXPECT_EQ(SetupFake::Row(10), "Which Collor to use?  7");
        EXPECT_EQ(SetupFake::Text(69, 24, 9), "Overwrite");
        EXPECT_FALSE(SetupFake::RanOut());

        // Each entry in its own colour, each half from plain white, and no
        // colour after Bold White: the question takes that one.
        const std::string& out = SetupFake::Output();
        EXPECT_NE(out.find("\x1b[0;37m 1. \x1b[0;31mRed.\x1b[0;37m      8. \x1b[0;1;31mBold Red.\r\n"),
                  std::string::npos);
        EXPECT_NE(out.find("\x1b[0;37m 5. \x1b[0;35mMagenta.\x1b[0;37m 12. \x1b[0;1;35mBold Magenta.\r\n"),
                  std::string::npos);
        EXPECT_NE(out.find("\x1b[0;1;37mBold White.\r\n\r\nWhich Collor to use?"), std::string::npos);
    }
}

TEST_F(SetupRun, WritesTheDigitsOfEachChoiceAndThePathsTrimmedAndPadded) {
    const std::string original = StandInDoor();
    WriteWhole(Door(), original);
    // Choices 1, 7, 8 and 14: both ends of both halves of the menu.
    SetupFake::Type("1{Enter}7{Enter}8{Enter}14");
    SetupFake::Type("   d:\\bbs\\known users.txt  {Enter}");
    SetupFake::Type("{Enter}");
    EXPECT_EQ(Setup::RunSetup(), 0);
    EXPECT_FALSE(SetupFake::RanOut());
    EXPECT_EQ(SetupFake::KeysLeft(), 0);

    std::string expected = Patched(original, {
        {ConfigLayout::BoldDigitOffset(1), "0"}, {ConfigLayout::ColourDigitOffset(1), "1"},
        {ConfigLayout::BoldDigitOffset(2), "0"}, {ConfigLayout::ColourDigitOffset(2), "7"},
        {ConfigLayout::BoldDigitOffset(3), "1"}, {ConfigLayout::ColourDigitOffset(3), "1"},
        {ConfigLayout::BoldDigitOffset(4), "1"}, {ConfigLayout::ColourDigitOffset(4), "7"},
        {10217, Padded("d:\\bbs\\known users.txt")},
        {10309, std::string(80, ' ')},
    });
    std::string after = ReadWhole(Door());
    EXPECT_EQ(after.size(), original.size());
    EXPECT_TRUE(after == expected) << "the block now: "
                                   << after.substr(kFileOffset, ConfigLayout::kSize);
    EXPECT_EQ(after.substr(kFileOffset, 40),
              "\x09\x1b[0;0;31m\x09\x1b[0;0;37m\x09\x1b[0;1;31m\x09\x1b[0;1;37m");
}

TEST_F(SetupRun, ThePathPromptsStartEmptyAndTakeTheWholeLine) {
    WriteWhole(Door(), StandInDoor());
    const std::string full(80, 'p');
    // An 80-character path fills the field and ends the entry by itself.
    SetupFake::Type("{Enter}{Enter}{Enter}{Enter}" + full + "{Enter}");
    EXPECT_EQ(Setup::RunSetup(), 0);
    EXPECT_EQ(SetupFake::Row(1), "What is the file with macro's? (ENTER for none)");
    EXPECT_EQ(SetupFake::Row(2), "");
    std::string after = ReadWhole(Door());
    EXPECT_EQ(after.substr(10217, 80), full);
    EXPECT_EQ(after.substr(10309, 80), std::string(80, ' '));
    // The last eleven characters of each path keep their shipped blanks.
    EXPECT_EQ(after.substr(10297, 11), std::string(11, ' '));
    EXPECT_EQ(after.substr(10389, 11), std::string(11, ' '));
}

TEST_F(SetupRun, TheInfoPromptIsSpelledAsShipped) {
    WriteWhole(Door(), StandInDoor());
    std::string why;
    ASSERT_TRUE(Setup::OpenDoorExecutable(why)) << why;
    SetupFake::Type("x{Up}");
    Setup::PathPrompt(0);
    EXPECT_EQ(SetupFake::Row(1), "What is the file with additional infomation? (ENTER for none)");
    EXPECT_EQ(SetupFake::Row(2), "x");
}

TEST_F(SetupRun, AnEntryLeftWithUpAndNoChoiceKeepsTheColour) {
    const std::string original = StandInDoor();
    WriteWhole(Door(), original);
    // Border: Up on the starting "1" is choice 1. Text: a lone sign, then Up.
    // Value: 15 refused, then Up. Command: 0 refused, then Up.
    SetupFake::Type("{Up}-{Up}15{Up}0{Enter}{Up}{Enter}{Enter}");
    EXPECT_EQ(Setup::RunSetup(), 0);
    EXPECT_FALSE(SetupFake::RanOut());
    std::string after = ReadWhole(Door());
    EXPECT_EQ(after.substr(kFileOffset, 40),
              "\x09\x1b[0;0;31m\x09\x1b[0;1;36m\x09\x1b[0;1;33m\x09\x1b[0;1;32m");
}

TEST_F(SetupRun, FindsTheDoorWhateverTheCaseOfItsName) {
    const std::string original = StandInDoor();
    WriteWhole(folder / "KIVRA.EXE", original);
    SetupFake::Type("2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
    EXPECT_EQ(Setup::RunSetup(), 0);
    EXPECT_EQ(ReadWhole(folder / "KIVRA.EXE").substr(ConfigLayout::ColourDigitOffset(1), 1), "2");
}

// The ends where the door's executable cannot be written: the banner, the
// message on the line under it with the file's path and the system's
// reason, exit code 0, no question asked.
void ExpectHalted(const fs::path& folder, const std::string& reason) {
    EXPECT_EQ(SetupFake::Sleeps(), std::vector<int>{5000});
    EXPECT_EQ(SetupFake::Row(13), std::string(29, ' ') + "Kivra");
    // The message is longer than a row: it goes on on the next.
    std::string shown = SetupFake::Text(1, 19, 80) + SetupFake::Text(1, 20, 80);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, "Kivra.Exe not found, setup halted.: " + (folder / "Kivra.exe").string() +
                         ": " + reason);
    EXPECT_EQ(SetupFake::KeysLeft(), 1) << "no question was asked";
    EXPECT_FALSE(fs::exists(folder / "kivra.exe") && fs::is_regular_file(folder / "kivra.exe"))
        << "setup created the file";
}

TEST_F(SetupRun, HaltsWithoutKivraExe) {
    SetupFake::Type("1");
    EXPECT_EQ(Setup::RunSetup(), 0);
    ExpectHalted(folder, "No such file or directory");
    EXPECT_FALSE(fs::exists(Door()));
}

TEST_F(SetupRun, HaltsWhenKivraExeIsAFolder) {
    fs::create_directory(Door());
    SetupFake::Type("1");
    EXPECT_EQ(Setup::RunSetup(), 0);
    ExpectHalted(folder, "Is a directory");
}

// A Kivra.exe without a write permission bit is refused whoever runs setup:
// root, whose open would succeed, is told what any other user is told.
TEST_F(SetupRun, HaltsWhenKivraExeIsReadOnlyForEveryone) {
    const std::string original = StandInDoor();
    for (fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                           fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec,
                           fs::perms::none}) {
        SCOPED_TRACE(static_cast<int>(mode));
        SetupFake::Install();
        WriteWhole(Door(), original);
        fs::permissions(Door(), mode);
        SetupFake::Type("1");
        EXPECT_EQ(Setup::RunSetup(), 0);
        ExpectHalted(folder, "Permission denied");
        fs::permissions(Door(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(ReadWhole(Door()) == original);
        fs::remove(Door());
    }
}

// An open the system refuses for other reasons (here an immutable file for
// root) gives the system's own reason.
TEST_F(SetupRun, HaltsWhenKivraExeCannotBeWritten) {
    const std::string original = StandInDoor();
    WriteWhole(Door(), original);
    if (!Fixtures::MakeUnwritable(Door())) GTEST_SKIP() << "cannot make an unwritable file here";
    SetupFake::Type("1");
    EXPECT_EQ(Setup::RunSetup(), 0);
    Fixtures::MakeWritable(Door());
    ExpectHalted(folder, geteuid() == 0 ? "Operation not permitted" : "Permission denied");
    EXPECT_TRUE(ReadWhole(Door()) == original);
}

TEST_F(SetupRun, HaltsWhileTheDoorRuns) {
    // A running program's file cannot be opened for writing: start a copy
    // of a harmless program under the door's name.
    fs::copy_file("/bin/sleep", Door());
    fs::permissions(Door(), fs::perms::owner_all);
    const std::string original = ReadWhole(Door());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(Door().c_str(), "Kivra.exe", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the child runs the file, not the test's own image.
    bool running = false;
    for (int i = 0; i < 200 && !running; ++i) {
        std::error_code ec;
        running = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == Door();
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SetupFake::Type("1");
    int code = running ? Setup::RunSetup() : -1;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(running) << "the stand-in door did not start";
    EXPECT_EQ(code, 0);
    ExpectHalted(folder, "Text file busy");
    EXPECT_TRUE(ReadWhole(Door()) == original);
}

// Writes at or past the offset fail as on a full disk (EFBIG), instead of
// killing the process with SIGXFSZ.
void LimitFileSize(std::size_t offset) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = offset;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A write the OS refuses (a full disk; here a file-size limit below the
// first byte written) ends setup at once with the run-time error report and
// its number as exit code.
TEST_F(SetupRun, AFailingWriteEndsWithTheErrorNumber) {
    WriteWhole(Door(), StandInDoor());
    EXPECT_EXIT(
        {
            LimitFileSize(ConfigLayout::BoldDigitOffset(1));
            SetupFake::Install();
            SetupFake::Type("3{Enter}");
            Setup::RunSetup();
            std::_Exit(0);
        },
        testing::ExitedWithCode(101), "");
}

// A file named Kivra.exe without the block's six length bytes at their
// offsets is no door: setup says so after the banner, asks nothing, writes
// nothing and ends with 1.
TEST_F(SetupRun, RefusesAFileThatIsNotTheDoor) {
    std::string random(4000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string oneLengthWrong = StandInDoor();
    oneLengthWrong[ConfigLayout::FileOffsetOf(ConfigLayout::kMacroFilePath.blockOffset)] = 90;
    std::string colourLengthWrong = StandInDoor();
    colourLengthWrong[ConfigLayout::FileOffsetOf(ConfigLayout::kCommandColour.blockOffset)] = 8;
    const std::string cutInTheBlock = StandInDoor().substr(0, kFileOffset + ConfigLayout::kSize - 1);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a random file of 4000 bytes", random},
        {"an empty file", ""},
        {"zeros as long as the door", std::string(kFileOffset + ConfigLayout::kSize, '\0')},
        {"the macro path's length byte 90", oneLengthWrong},
        {"the command colour's length byte 8", colourLengthWrong},
        {"a file ending one byte short of the block's end", cutInTheBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupFake::Install();
        WriteWhole(Door(), c.bytes);
        SetupFake::Type("1");
        EXPECT_EQ(Setup::RunSetup(), 1);
        EXPECT_EQ(SetupFake::Row(19),
                  "Kivra.Exe has no configuration block, nothing written, setup halted.");
        EXPECT_EQ(SetupFake::KeysLeft(), 1) << "no question was asked";
        EXPECT_TRUE(ReadWhole(Door()) == c.bytes) << "the file was changed";
    }
}

}  // namespace
