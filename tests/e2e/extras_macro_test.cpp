// The M command through the real door: a macro applied on both screens and
// written back to Users.Bbs, the file named by the block's path field (the
// shipped DOS name, a relative name, blanks), the caller's level as the
// ceiling of a macro's SECURITY, and the file given back after every scan.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/e2e/door_session.h"
#include "tests/e2e/extras_door.h"

namespace {

using E2e::RunScript;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const std::string kMacros =
    "Macros of the sysop\r\n"
    "MACRONAME Sysop\r\n"
    "FLAGS A XX--OIII\r\n"
    "SECURITY 100\r\n"
    "MACRONAME Twit\r\n"
    "SECURITY 5\r\n"
    "NETMAILCREDIT 0\r\n"
    "NOKILL    OFF\r\n"
    "IGNOREDL ON\r\n";

Fixtures::BbsSpec Bbs(std::uint16_t callerSecurity = 65535) {
    return {.users = {MakeUser({.name = "JOHN SMITH", .attribute = kNoKill,
                                .flags = {0xAC, 0, 0, 0}, .credit = 40, .security = 20}),
                      MakeUser({.name = "BOB NEWMAN", .security = 10})},
            .exitInfo = DoorE2e::RemoteCaller(callerSecurity)};
}

TEST(MacroE2e, TheSysopMacroOnBothScreensAndInUsersBbs) {
    BbsFolder bbs(Bbs());
    Fixtures::WriteFileBytes(bbs.Path("macros.bbs"), kMacros);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs, {.args = {"1"}, .program = ExtrasE2e::PatchedDoor(bbs, "", bbs.Path("macros.bbs"))}));
    RunScript(s, R"(
        expect line $prompt
        line "m"
        expect screen line 37 20 "mMacroname ?"
        expect screen local 37 20 "M. Macroname ?"
        expect cursor line 51 20
        line "sysop\r"
        expect line "sysop\e[20;51f\e[0;1;33msysop" 15*" "
        expect line next "\e[22;1f\e[K\r\n"
        expect line next "\e[5;58fXX--XX-X\e[6;58f--------\e[7;58f--------\e[8;58f--------"
        expect line next "\e[9;61f  100"
        expect line next $prompt
        expect screen line 58 5 "XX--XX-X"
        expect screen local 58 5 "XX--XX-X"
        expect screen line 61 9 "  100"
        expect screen local 61 9 "  100"
        expect colour line 61 9 3 bold
        line "q"
        expect exit 0
        expect record 0 FlagsA "XX--XX-X"
        expect record 0 Security "100"
        expect record 0 Credit "40"
    )");
}

// The switches and the credit, and the move that writes the record back.
TEST(MacroE2e, SwitchesAndCreditThenAMove) {
    BbsFolder bbs(Bbs());
    Fixtures::WriteFileBytes(bbs.Path("macros.bbs"), kMacros);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs, {.args = {"1"}, .program = ExtrasE2e::PatchedDoor(bbs, "", "macros.bbs")}));
    RunScript(s, R"(
        expect line $prompt
        local "mTWIT\r"
        expect line $prompt
        expect screen line 24 16 "OFF"
        expect screen line 24 17 " ON"
        expect screen local 44 15 "    0"
        expect screen local 61 9 "    5"
        line ">"
        expect screen line 9 5 "BOB NEWMAN"
        expect record 0 Security "5"
        expect record 0 Attribute "32"
        expect record 0 Credit "0"
        line "q"
        expect exit 0
    )");
}

// The shipped path is a DOS name; taken as it stands, it names a file of
// that very name in the door's current directory.
TEST(MacroE2e, TheShippedPathAsItStands) {
    BbsFolder bbs(Bbs());
    Fixtures::WriteFileBytes(bbs.Path("c:\\ra\\macros.bbs"), kMacros);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    RunScript(s, R"(
        expect line $prompt
        line "mSysop\r"
        expect line "\e[9;61f  100"
        line "q"
        expect exit 0
        expect record 0 Security "100"
    )");
}

// A FIFO or a folder named as the macro file is no file: the command says
// so at once instead of waiting for a writer.
TEST(MacroE2e, NotFoundForAPathOfBlanksOrNoFile) {
    for (const std::string& path : {std::string(), std::string("none.bbs"), std::string("fifo.bbs"),
                                    std::string("folder.bbs")}) {
        SCOPED_TRACE(path);
        BbsFolder bbs(Bbs());
        if (path == "fifo.bbs") {
            ASSERT_EQ(mkfifo(bbs.Path(path).c_str(), 0644), 0);
        }
        if (path == "folder.bbs") {
            ASSERT_EQ(mkdir(bbs.Path(path).c_str(), 0755), 0);
        }
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(
            s, bbs, {.args = {"1"}, .program = ExtrasE2e::PatchedDoor(bbs, "", path)}));
        RunScript(s, R"(
            expect line $prompt
            line "msysop\r"
            expect line "\e[22;1f\e[K\r\n\e[22;1fMacro file not found."
            expect screen line 1 22 "Macro file not found."
            expect screen local 1 22 "Macro file not found."
            expect screen line 61 9 "   20"
            line "q"
            expect exit 0
            expect users unchanged
        )");
    }
}

// A caller of level 50 gives no more than 50, and sees the capped value.
TEST(MacroE2e, TheCallersLevelCapsTheMacrosSecurity) {
    BbsFolder bbs(Bbs(50));
    Fixtures::WriteFileBytes(bbs.Path("macros.bbs"), kMacros);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs, {.args = {"1"}, .program = ExtrasE2e::PatchedDoor(bbs, "", "macros.bbs")}));
    RunScript(s, R"(
        expect line $prompt
        line "mSysop\r"
        expect line "\e[9;61f   50"
        expect screen line 61 9 "   50"
        expect screen local 61 9 "   50"
        line "q"
        expect exit 0
        expect record 0 Security "50"
    )");
}

TEST(MacroE2e, ManyInARowLeaveNoFileOpen) {
    BbsFolder bbs(Bbs());
    Fixtures::WriteFileBytes(bbs.Path("macros.bbs"), kMacros);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs, {.args = {"1"}, .program = ExtrasE2e::PatchedDoor(bbs, "", "macros.bbs")}));
    ASSERT_TRUE(RunScript(s, "expect line $prompt"));
    int before = ExtrasE2e::OpenDescriptors(s.process.pid);
    ASSERT_GT(before, 0);
    std::string keys;
    for (int i = 0; i < 300; ++i) keys += i % 2 ? "mSysop\r" : "mnone\r";
    std::string script = "line \"" + keys + "\"\n";
    for (int i = 0; i < 300; ++i) script += "expect line $prompt\n";
    ASSERT_TRUE(RunScript(s, script));
    EXPECT_EQ(ExtrasE2e::OpenDescriptors(s.process.pid), before);
    RunScript(s, R"(
        line "q"
        expect exit 0
    )");
}

}  // namespace
