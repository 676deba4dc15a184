// --help and --version, the only argument, for each of the four programs:
// the answer on standard output, exit status 0, and not a byte written.
// Each is asked in the folder where its work would begin: the door in a
// node folder with a caller on line and a journal named, setup beside a
// Kivra.exe, kivra-demo and kivra-node with a folder of that name to fill.
// setup takes no other argument: any other is refused on standard error
// with status 2 before the door's file is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/script_shell.h"

namespace {

namespace fs = std::filesystem;
using Fixtures::ReadFileBytes;

std::string BuildDir() { return fs::path(KIVRA_EXE).parent_path().string(); }

// The version as CMakeLists.txt gives it in project(Kivra VERSION ...).
std::string ProjectVersion() {
    std::string cmake = ReadFileBytes(std::string(KIVRA_SOURCE_DIR) + "/CMakeLists.txt");
    std::smatch m;
    if (!std::regex_search(cmake, m, std::regex(R"(project\(Kivra VERSION ([0-9.]+) )")))
        return "";
    return m.str(1);
}

// Every file under dir, each with its bytes.
std::map<std::string, std::string> Contents(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[entry.path().string()] = entry.is_regular_file() ? ReadFileBytes(entry.path()) : "/";
    return files;
}

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// The program run in dir with the arguments, RA naming dir and a journal in
// dir named; standard input empty.
ProgramRun RunIn(const std::string& dir, const std::string& program, const std::string& args,
          const std::string& errFile) {
    E2e::ShellResult r = E2e::RunShell(
        "(cd " + E2e::ShellQuote(dir) + " && RA=" + E2e::ShellQuote(dir) + " KIVRA_JOURNAL=" +
        E2e::ShellQuote(dir + "/kivra.journal") + " " + E2e::ShellQuote(program) + " " + args +
        " </dev/null 2>" + E2e::ShellQuote(errFile) + ")");
    return {r.status, r.output, Fixtures::FileExists(errFile) ? ReadFileBytes(errFile) : ""};
}

struct Program {
    const char* name;         // as --version names it
    std::string path;
    const char* usage;        // the usage line's start
};

std::vector<Program> Programs() {
    return {{"kivra", KIVRA_EXE, "usage: kivra [PORT]\n"},
            {"setup", KIVRA_SETUP_EXE, "usage: setup\n"},
            {"kivra-demo", BuildDir() + "/kivra-demo", "usage: kivra-demo FOLDER\n"},
            {"kivra-node", BuildDir() + "/kivra-node", "usage: kivra-node FOLDER LEVEL"}};
}

// A folder where each program would write at once if it ran: a BBS with a
// caller on line and the door beside it.
void MakeBusyFolder(const std::string& dir) {
    Fixtures::WriteUsersBbs(dir + "/Users.Bbs", {Fixtures::MakeUser({.name = "ANN"})});
    Fixtures::WriteConfigRa(dir + "/Config.Ra", {.systemPath = dir + "/"});
    Fixtures::WriteExitInfo(dir + "/ExitInfo.Bbs", {.firstWord = 1, .callerSecurity = 100});
    Fixtures::WriteFileBytes(dir + "/Kivra.exe", ReadFileBytes(KIVRA_EXE));
}

TEST(ProgramInfo, HelpAndVersionAnswerOnStandardOutputAndWriteNothing) {
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty()) << "no VERSION in project(Kivra ...) of CMakeLists.txt";
    EXPECT_EQ(version, "1.10.0");
    for (const Program& p : Programs()) {
        for (const char* argument : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(p.name) + " " + argument);
            Fixtures::TempFolder t;
            const std::string dir = t.Path("node");
            fs::create_directory(dir);
            MakeBusyFolder(dir);
            const auto before = Contents(t.dir);
            // The tools take a folder: one named like the argument must stay
            // as it was (today's mistake would fill it).
            ProgramRun r = RunIn(dir, p.path, argument, t.Path("err"));
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.err, "");
            if (std::string(argument) == "--version") {
                EXPECT_EQ(r.out, std::string(p.name) + " (Kivra) " + version + "\n");
            } else {
                EXPECT_EQ(r.out.rfind(p.usage, 0), 0u) << r.out;
                EXPECT_NE(r.out.find(std::string(p.name) + " --help | --version\n"),
                          std::string::npos)
                    << r.out;
                EXPECT_NE(r.out.find("kivra(1)"), std::string::npos) << r.out;
            }
            fs::remove(t.Path("err"));
            EXPECT_EQ(Contents(t.dir), before) << "a file was written, changed or removed";
        }
    }
}

// The door's --help names every variable of its own that the manual's
// ENVIRONMENT section describes: a sysop who asks the program what it reads
// learns of KIVRA_VIEW_ONLY as of the rest.
TEST(ProgramInfo, TheDoorsHelpNamesEveryVariableOfTheManual) {
    const std::string manual = ReadFileBytes(std::string(KIVRA_SOURCE_DIR) + "/doc/kivra.1");
    const std::size_t from = manual.find("\n.SH ENVIRONMENT\n");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = manual.find("\n.SH ", from + 1);
    const std::string section = manual.substr(from, to - from);
    std::vector<std::string> names;
    const std::regex item(R"(\n\.TP\n\.B ((RA|KIVRA_[A-Z_]+))\n)");
    for (auto m = std::sregex_iterator(section.begin(), section.end(), item); m != std::sregex_iterator(); ++m)
        names.push_back(m->str(1));
    ASSERT_GE(names.size(), 6u) << section;
    EXPECT_NE(std::find(names.begin(), names.end(), "KIVRA_VIEW_ONLY"), names.end());
    Fixtures::TempFolder t;
    const ProgramRun r = RunIn(t.dir, KIVRA_EXE, "--help", t.Path("err"));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : names) {
        const std::regex named("(^|[^A-Z_])" + name + "([^A-Z_]|$)");
        EXPECT_TRUE(std::regex_search(r.out, named)) << name << " is not named by kivra --help:\n" << r.out;
    }
}

// Anything but exactly one --help or --version is an argument setup refuses;
// the door beside it keeps every byte.
TEST(ProgramInfo, SetupRefusesEveryOtherArgument) {
    for (const char* args : {"x", "-h", "--Help", "--version --help", "--help 1", "''"}) {
        SCOPED_TRACE(args);
        Fixtures::TempFolder t;
        const std::string dir = t.Path("door");
        fs::create_directory(dir);
        MakeBusyFolder(dir);
        const auto before = Contents(t.dir);
        ProgramRun r = RunIn(dir, KIVRA_SETUP_EXE, args, t.Path("err"));
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.out, "") << "setup started instead of refusing";
        EXPECT_EQ(r.err.rfind("usage: setup\n", 0), 0u) << r.err;
        fs::remove(t.Path("err"));
        EXPECT_EQ(Contents(t.dir), before);
    }
}

}  // namespace
