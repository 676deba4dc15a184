// The sysop's tools beside the door: kivra-demo writes a demo BBS that its
// door copy runs as it stands, kivra-node a node folder's ExitInfo.Bbs for a
// caller's level. Both run next to live BBS files, so each refuses to
// replace anything: a folder with files in it, an ExitInfo.Bbs in any
// letter case, and the files found there keep every byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/config_layout.h"
#include "tests/support/script_shell.h"
#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace {

namespace fs = std::filesystem;
using Fixtures::ReadFileBytes;

std::string Tool(const char* name) {
    return fs::path(KIVRA_EXE).parent_path().string() + "/" + name;
}

using ToolRun = E2e::ShellResult;

ToolRun RunTool(const char* tool, const std::vector<std::string>& args) {
    std::string command = E2e::ShellQuote(Tool(tool));
    for (const std::string& arg : args) command += " " + E2e::ShellQuote(arg);
    return E2e::RunShell(command);
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string PathField(const std::string& door, std::size_t offset) {
    std::string field = door.substr(offset, ConfigLayout::kPathWritten);
    return field.substr(0, field.find_last_not_of(' ') + 1);
}

// The demo is written into folders that do not exist yet, and its door,
// started there at the console as the README says, finds the BBS, the
// macro file and the info file by the paths written into it.
TEST(DemoTool, WritesABbsWhoseDoorRunsAsItStands) {
    Fixtures::TempFolder t;
    const std::string dir = t.Path("some/demo");
    ToolRun run = RunTool("kivra-demo", {dir + "/"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("cd '" + dir + "' && RA=\"$PWD\" ./Kivra.exe"), std::string::npos)
        << run.output;
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"Config.Ra", "Kivra.exe", "Users.Bbs",
                                                      "knownus.bbs", "macros.bbs"}));
    EXPECT_EQ(ReadFileBytes(dir + "/Config.Ra"), Fixtures::ConfigRaBytes({.systemPath = dir + "/"}));
    EXPECT_EQ(Fixtures::ReadUsersBbs(dir + "/Users.Bbs").size(), 15u);
    std::string door = ReadFileBytes(dir + "/Kivra.exe");
    EXPECT_EQ(PathField(door, ConfigLayout::InfoPathOffset()), dir + "/knownus.bbs");
    EXPECT_EQ(PathField(door, ConfigLayout::MacroPathOffset()), dir + "/macros.bbs");

    E2e::Session s;
    ASSERT_TRUE(E2e::StartProgram(s, {.program = dir + "/Kivra.exe", .workDir = dir,
                                      .env = {{"RA", dir}}},
                                  dir + "/Users.Bbs"));
    E2e::RunScript(s, R"(
        wait screen local 9 5 "Sysop"
        local "x"
        wait screen local 1 3 "Press any key...."
        expect row local 2 "That is me."
        local " "
        wait screen local 28 20 "Command?"
        local ">>"
        wait screen local 9 5 "Samuel Adams"
        local "m"
        wait local "Macroname ?"
        local "Validate\r"
        wait screen local 61 9 "  100"
        local "q"
        expect exit 0
        expect record 2 Security "100"
        expect record 2 Name "Samuel Adams"
    )");
}

// A node folder for a caller of a level: the record the BBS writes, the
// caller on line (first word 1) at the level (offset 373), every other
// byte zero; the folder made when it is missing.
TEST(NodeTool, WritesTheCallersExitInfo) {
    struct Case { const char* level; std::uint16_t value; };
    for (const Case& c : {Case{"0", 0}, Case{"100", 100}, Case{"65535", 65535}}) {
        SCOPED_TRACE(c.level);
        Fixtures::TempFolder t;
        ToolRun run = RunTool("kivra-node", {t.Path("node1"), c.level});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(ReadFileBytes(t.Path("node1/ExitInfo.Bbs")),
                  Fixtures::ExitInfoBytes({.firstWord = 1, .callerSecurity = c.value}));
    }
}

// Every refusal leaves the folder as it was, byte for byte, and says why.
TEST(Tools, RefuseToReplaceAnythingOrToGuess) {
    struct Case {
        const char* what;
        const char* tool;
        const char* existing;            // a file already in the folder, or null
        std::vector<std::string> args;   // $DIR stands for the folder
        int status;
        const char* said;
    };
    const std::string tooLong = "$DIR/" + std::string(70, 'x');
    const Case cases[] = {
        {"a demo over a BBS", "kivra-demo", "users.bbs", {"$DIR"}, 1, "not empty"},
        {"a demo over anything", "kivra-demo", "notes.txt", {"$DIR"}, 1, "not empty"},
        {"a demo path the door cannot hold", "kivra-demo", nullptr, {tooLong}, 1,
         "too long for the door's file settings"},
        {"a demo without a folder", "kivra-demo", nullptr, {}, 2, "usage: kivra-demo FOLDER"},
        {"a node with a caller", "kivra-node", "EXITINFO.BBS", {"$DIR", "100"}, 1, "already there"},
        {"a level too high", "kivra-node", nullptr, {"$DIR", "65536"}, 2,
         "usage: kivra-node FOLDER LEVEL"},
        {"a level below 0", "kivra-node", nullptr, {"$DIR", "-1"}, 2, "usage"},
        {"a level not a number", "kivra-node", nullptr, {"$DIR", "SYSOP"}, 2, "usage"},
        {"no level", "kivra-node", nullptr, {"$DIR"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::TempFolder t;
        const std::string dir = t.Path("node");
        fs::create_directory(dir);
        const std::string bytes = "a file of the BBS\r\n";
        if (c.existing) Fixtures::WriteFileBytes(dir + "/" + c.existing, bytes);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg.rfind("$DIR", 0) == 0) arg.replace(0, 4, dir);
        ToolRun run = RunTool(c.tool, args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        std::vector<std::string> left;
        if (c.existing) left.push_back(c.existing);
        EXPECT_EQ(Entries(dir), left) << "the folder changed";
        if (c.existing) {
            EXPECT_EQ(ReadFileBytes(dir + "/" + c.existing), bytes);
        }
    }
}

}  // namespace
