// setup as the sysop runs it: the real program on a pseudo-terminal, in a
// folder of its own holding a copy of the built door, answering its six
// questions. Each run costs the banner's five seconds, so each case checks
// as much as one run shows: the screens, the bells, the exit, the terminal
// settings afterwards, and the whole door file byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/config_layout.h"
#include "tests/e2e/setup_answers.h"
#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace {

using ConfigLayout::BoldDigitOffset;
using ConfigLayout::ColourDigitOffset;
using ConfigLayout::InfoPathOffset;
using ConfigLayout::MacroPathOffset;

struct SetupFolder {
    Fixtures::TempFolder folder;
    std::string Door() const { return folder.Path("Kivra.exe"); }
};

bool StartSetup(E2e::Session& s, const SetupFolder& f, bool utf8 = true, int columns = 80,
                int rows = 25) {
    return E2e::StartProgram(s, {.program = KIVRA_SETUP_EXE,
                                 .workDir = f.folder.dir,
                                 .utf8 = utf8,
                                 .columns = columns,
                                 .rows = rows});
}

std::string Put(std::string bytes, std::size_t offset, const std::string& what) {
    return bytes.replace(offset, what.size(), what);
}

std::string PathField(std::string path) {
    path.resize(ConfigLayout::kPathWritten, ' ');
    return path;
}

// Where the file differs from the expected bytes, for the failure message.
std::string FirstDifference(const std::string& got, const std::string& want) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "first difference at file offset " + std::to_string(i);
    return "none";
}

// The last colour (SGR) sequence in the bytes, empty without one.
std::string LastColourSequence(const std::string& bytes) {
    std::string last;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && bytes[end] == 'm') last = bytes.substr(at, end + 1 - at);
    }
    return last;
}

// The shipped answers restore the shipped block: every byte setup may write
// is first spoiled in the copy, so only setup's writes can bring it back.
TEST(SetupProgram, TheShippedAnswersGiveTheBlockAsShipped) {
    SetupFolder f;
    const std::string shipped = Fixtures::ReadFileBytes(KIVRA_EXE);
    ASSERT_EQ(shipped.substr(ConfigLayout::kFileOffset, ConfigLayout::kSize),
              std::string(ConfigLayout::kShippedBlock, ConfigLayout::kSize));
    std::string spoiled = shipped;
    for (int field = 1; field <= 4; ++field) {
        spoiled = Put(spoiled, BoldDigitOffset(field), "8");
        spoiled = Put(spoiled, ColourDigitOffset(field), "8");
    }
    spoiled = Put(spoiled, InfoPathOffset(), std::string(80, 'Z'));
    spoiled = Put(spoiled, MacroPathOffset(), std::string(80, 'Z'));
    Fixtures::WriteFileBytes(f.Door(), spoiled);

    E2e::Session s;
    ASSERT_TRUE(StartSetup(s, f));
    E2e::RunScript(s, R"script(
        timeout 12000
        # The banner, drawn from box characters, in UTF-8 on this console.
        wait screen local 30 13 "Kivra"
        expect screen local 15 2 "╔═════╗"
        expect screen local 16 7 "╔═════╗"
        expect row local 14 31*" " "Setup  program"
        expect row local 16 32*" " "version 1.10"
        # Typed while the banner stands: the answer to the first question.
        local "1\r"
        expect row local 1 "Text Color."
        expect row local 2 " 1. Red.      8. Bold Red."
        expect row local 5 " 4. Blue.    11. Bold Blue."
        expect row local 8 " 7. White.   14. Bold White."
        expect row local 9 ""
        expect row local 10 "Which Collor to use? 1"
        expect cursor local 22 10
        expect screen local 69 24 "Overwrite"
        expect colour local 5 2 1 normal
        expect colour local 18 2 1 bold
        expect colour local 5 7 6 normal
        expect colour local 18 8 7 bold
        expect colour local 1 10 7 bold
        expect settings raw
        local "13"
        expect row local 1 "Value Color."
        local "10"
        expect row local 1 "Command color."
        local "9\r"
        expect row local 1 "What is the file with additional infomation? (ENTER for none)"
        expect cursor local 1 2
        # Ins flips the mode and shows it; the path is typed in insert mode.
        local "\e[2~"
        expect screen local 69 24 "Insert   "
        local "knownus.bbs\e[H\e[2~\e[2~c:\\ra\\\r"
        expect row local 1 "What is the file with macro's? (ENTER for none)"
        expect row local 2 ""
        local "c:\\ra\\macros.bbs\r"
        expect exit 0
        expect settings restored
    )script");
    std::string after = Fixtures::ReadFileBytes(f.Door());
    EXPECT_TRUE(after == shipped) << FirstDifference(after, shipped);
    // The shell gets the terminal back in its normal colour: the last colour
    // setup sends is the reset, not the menu's bold white.
    EXPECT_EQ(LastColourSequence(s.process.localBytes), "\x1b[0m");
}

// Other answers change their bytes and no others: 14 for the value colour,
// a path typed with blanks around it, an empty path, and a command colour
// left with Up after refused answers, which keeps its colour. The window is
// larger than the PC's screen: the mode text follows its corner.
TEST(SetupProgram, WritesEachAnswerAtItsOffsetsAndNothingElse) {
    SetupFolder f;
    const std::string original = Fixtures::ReadFileBytes(KIVRA_EXE);
    Fixtures::WriteFileBytes(f.Door(), original);

    E2e::Session s;
    ASSERT_TRUE(StartSetup(s, f, true, 100, 30));
    E2e::RunScript(s, R"script(
        timeout 12000
        expect row local 1 "Border Color."
        expect screen local 89 29 "Overwrite"
        local "2\r"
        expect row local 1 "Text Color."
        local "8\r"
        expect row local 1 "Value Color."
        local "14"
        expect row local 1 "Command color."
        mark local
        # 15 fills the field and is refused without a bell.
        local "15"
        expect local no "\x07"
        expect row local 10 "Which Collor to use? 15"
        # A lone sign is no number: the bell, and the question again.
        local "+\r"
        expect local "\x07"
        expect row local 1 "Command color."
        # Up leaves the question without a choice.
        local "\e[A"
        expect row local 1 "What is the file with additional infomation? (ENTER for none)"
        local "   d:\\door\\info file.txt   \r"
        expect row local 1 "What is the file with macro's? (ENTER for none)"
        local "\r"
        expect exit 0
        expect settings restored
    )script");
    std::string expected = original;
    expected = Put(expected, BoldDigitOffset(1), "0");
    expected = Put(expected, ColourDigitOffset(1), "2");
    expected = Put(expected, BoldDigitOffset(2), "1");
    expected = Put(expected, ColourDigitOffset(2), "1");
    expected = Put(expected, 10201, "1");
    expected = Put(expected, 10204, "7");
    expected = Put(expected, InfoPathOffset(), PathField("d:\\door\\info file.txt"));
    expected = Put(expected, MacroPathOffset(), std::string(80, ' '));
    std::string after = Fixtures::ReadFileBytes(f.Door());
    EXPECT_TRUE(after == expected) << FirstDifference(after, expected);
    EXPECT_EQ(after.substr(ConfigLayout::kFileOffset, 40),
              "\x09\x1b[0;0;32m\x09\x1b[0;1;31m\x09\x1b[0;1;37m\x09\x1b[0;1;32m");
}

// A run stopped half-way keeps the answers given so far: here the terminal
// hangs up at the second question. setup ends with 1, since its questions
// were not all answered, and gives the terminal its settings back.
TEST(SetupProgram, AHangUpKeepsTheAnswersGivenSoFar) {
    SetupFolder f;
    const std::string original = Fixtures::ReadFileBytes(KIVRA_EXE);
    Fixtures::WriteFileBytes(f.Door(), original);

    E2e::Session s;
    ASSERT_TRUE(StartSetup(s, f));
    E2e::RunScript(s, R"script(
        timeout 12000
        local "14"
        expect row local 1 "Text Color."
        signal HUP
        expect exit 1
        expect settings restored
    )script");
    std::string expected = Put(Put(original, BoldDigitOffset(1), "1"), ColourDigitOffset(1), "7");
    std::string after = Fixtures::ReadFileBytes(f.Door());
    EXPECT_TRUE(after == expected) << FirstDifference(after, expected);
}

// Without the door in its folder setup shows the banner for its five
// seconds, then the message with the path it tried and the reason, and
// ends with 0. The console here is not UTF-8, so the logo arrives as the
// PC's own box characters.
TEST(SetupProgram, HaltsAfterTheBannerWithoutKivraExe) {
    SetupFolder f;
    E2e::Session s;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartSetup(s, f, false, 160));
    s.names["door"] = f.Door();
    E2e::RunScript(s, R"script(
        timeout 12000
        wait screen local 30 13 "Kivra"
        expect local "\xc9\xcd\xcd\xcd\xcd\xcd\xbb"
        local "1\r"
        expect row local 1 "Kivra.Exe not found, setup halted.: " $door ": No such file or directory"
        expect row local 13 ""
        expect exit 0
        expect settings restored
    )script");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 5000) << "the banner did not stand for its five seconds";
    EXPECT_FALSE(Fixtures::FileExists(f.Door()));
}

// setup gives the terminal back as it found it: the lines it held before
// setup started, the cursor below the command, and nothing of setup's own
// screens (no question, no "Overwrite" on the bottom row).
TEST(SetupProgram, LeavesTheTerminalAsItFoundIt) {
    SetupFolder f;
    Fixtures::WriteFileBytes(f.Door(), Fixtures::ReadFileBytes(KIVRA_EXE));
    E2e::Session s;
    // A shell's screen: a line on the bottom row, the command on the first.
    ASSERT_TRUE(E2e::StartProgram(
        s, {.program = "/bin/sh",
            .args = {"-c", "printf '\\033[25;1Han earlier line\\033[1;1H$ setup\\r\\n'; exec \"$0\"",
                     KIVRA_SETUP_EXE},
            .workDir = f.folder.dir,
            .columns = 80,
            .rows = 25}));
    E2e::RunScript(s, SetupE2e::AnswersUpToTheMacroFile() + R"script(
        expect screen local 69 24 "Overwrite"
        local "\r"
        expect exit 0
        expect row local 1 "$ setup"
        expect row local 2 ""
        expect row local 24 ""
        expect row local 25 "an earlier line"
        expect cursor local 1 2
        expect settings restored
    )script");
    EXPECT_EQ(LastColourSequence(s.process.localBytes), "\x1b[0m");
}

// A file named Kivra.exe that is not the door (here 4000 random bytes) is
// refused after the banner: nothing written, not a byte added, and an exit
// status a script can tell from success.
TEST(SetupProgram, RefusesAFileThatIsNotTheDoor) {
    SetupFolder f;
    std::string random(4000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    Fixtures::WriteFileBytes(f.Door(), random);
    E2e::Session s;
    ASSERT_TRUE(StartSetup(s, f));
    E2e::RunScript(s, R"script(
        timeout 12000
        wait screen local 30 13 "Kivra"
        local "1\r"
        expect row local 1 "Kivra.Exe has no configuration block, nothing written, setup halted."
        expect exit 1
        expect settings restored
    )script");
    EXPECT_TRUE(Fixtures::ReadFileBytes(f.Door()) == random) << "the file was changed";
}

}  // namespace
