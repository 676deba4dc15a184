// The installed door folder and the sysop's documentation. `cmake --install`
// must lay out a folder a sysop can use as it stands: the door byte for byte
// as built (never stripped), its link, setup, the manual page, the README
// and the wrapper scripts; a door rewritten after its build must fail the
// install; and setup run in that folder must change what that very door
// sends to a caller. The manual must render without a warning and list the
// exit statuses the door really gives, and the README must show the
// wrapper scripts as they ship.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/config_layout.h"
#include "platform/files.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using Fixtures::ReadFileBytes;

const std::string kSourceDir = KIVRA_SOURCE_DIR;

// The build the test belongs to: the folder of the door it was built with.
std::string BuildDir() { return fs::path(KIVRA_EXE).parent_path().string(); }

struct CommandResult {
    int status = -1;       // exit status, -1 when it did not exit normally
    std::string output;    // standard output and standard error together
};

// Test paths never hold a single quote, so quoting is plain.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

CommandResult Install(const std::string& prefix, const std::string& more = "") {
    return RunCommand("cmake --install " + Quote(BuildDir()) + " --prefix " + Quote(prefix) + more);
}

std::vector<fs::path> ExampleScripts() {
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(kSourceDir + "/doc/examples"))
        if (entry.path().extension() == ".sh") scripts.push_back(entry.path());
    return scripts;
}

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Compared as a whole, so that a failure names the files, not megabytes.
bool SameBytes(const std::string& a, const std::string& b) {
    return Fixtures::FileExists(a) && Fixtures::FileExists(b) && ReadFileBytes(a) == ReadFileBytes(b);
}

// --- The folder -----------------------------------------------------------

TEST(InstalledFolder, HoldsTheDoorItsLinkSetupTheManualTheReadmeAndTheScripts) {
    Fixtures::TempFolder t;
    std::string dir = t.Path("door");   // not there yet: the install makes it
    CommandResult r = Install(dir);
    ASSERT_EQ(r.status, 0) << r.output;

    EXPECT_TRUE(SameBytes(dir + "/Kivra.exe", KIVRA_EXE))
        << "the installed door differs from the one built";
    EXPECT_TRUE(Executable(dir + "/Kivra.exe"));

    struct stat st {};
    ASSERT_EQ(lstat((dir + "/kivra").c_str(), &st), 0) << "no kivra in the folder";
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "kivra is not a link";
    // Relative, so that the folder can be moved or copied whole.
    EXPECT_EQ(fs::read_symlink(dir + "/kivra").string(), "Kivra.exe");
    EXPECT_TRUE(fs::equivalent(dir + "/kivra", dir + "/Kivra.exe"));

    EXPECT_TRUE(SameBytes(dir + "/kivra.1", kSourceDir + "/doc/kivra.1"));
    EXPECT_TRUE(SameBytes(dir + "/README.md", kSourceDir + "/README.md"));

    std::vector<fs::path> scripts = ExampleScripts();
    ASSERT_FALSE(scripts.empty());
    for (const fs::path& script : scripts) {
        std::string installed = dir + "/examples/" + script.filename().string();
        EXPECT_TRUE(SameBytes(installed, script.string())) << installed;
        EXPECT_TRUE(Executable(installed)) << installed;
    }
}

TEST(InstalledFolder, StripLeavesTheDoorAsBuilt) {
    Fixtures::TempFolder t;
    CommandResult r = Install(t.dir, " --strip");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(SameBytes(t.Path("Kivra.exe"), KIVRA_EXE)) << "--strip rewrote the door";
    EXPECT_NE(r.output.find("Checking the configuration block: " + t.Path("Kivra.exe")),
              std::string::npos)
        << r.output;
}

// A door rewritten in place keeps its time stamp the same as the build's, so
// the install takes it as up to date and leaves it: the check of the
// installed copy must still catch it.
TEST(InstalledFolder, ADoorRewrittenAfterTheBuildFailsTheInstall) {
    Fixtures::TempFolder t;
    ASSERT_EQ(Install(t.dir).status, 0);
    std::string door = t.Path("Kivra.exe");
    std::string bytes = ReadFileBytes(door);
    ASSERT_GT(bytes.size(), ConfigLayout::kFileOffset + ConfigLayout::kSize);
    bytes[ConfigLayout::BoldDigitOffset(1)] = '1';
    Fixtures::WriteFileBytes(door, bytes);
    struct stat built {};
    ASSERT_EQ(stat(KIVRA_EXE, &built), 0);
    timespec times[2] = {built.st_atim, built.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, door.c_str(), times, 0), 0);

    CommandResult r = Install(t.dir);
    EXPECT_NE(r.status, 0) << "the install accepted a rewritten door:\n" << r.output;
    EXPECT_NE(r.output.find(door + ": configuration block differs at file offset 10181"),
              std::string::npos)
        << r.output;
}

// --- The manual -------------------------------------------------------------

std::string ManualPath() { return kSourceDir + "/doc/kivra.1"; }

TEST(Manual, RendersWithoutAWarning) {
    CommandResult groff = RunCommand("groff -man -ww -z " + Quote(ManualPath()));
    EXPECT_EQ(groff.status, 0) << "groff (scripts/test installs groff-base): " << groff.output;
    EXPECT_EQ(groff.output, "");
    // man itself, as a sysop reads it: warnings only (the page to /dev/null).
    CommandResult man = RunCommand("MANWIDTH=80 man -l " + Quote(ManualPath()) + " 2>&1 >/dev/null");
    EXPECT_EQ(man.status, 0) << "man (scripts/test installs man-db): " << man.output;
    EXPECT_EQ(man.output, "");
}

// The page as plain text on one long line per paragraph, without
// hyphenation, so that a message is found whatever the line breaks.
std::string RenderedManual() {
    CommandResult r = RunCommand("groff -man -Tascii -P-c -P-b -P-u -rHY=0 -rLL=2000n " +
                          Quote(ManualPath()));
    EXPECT_EQ(r.status, 0) << r.output;
    return std::regex_replace(r.output, std::regex("[ \t\n]+"), " ");
}

TEST(Manual, NamesEverySectionAndEveryFatalMessage) {
    std::string page = RenderedManual();
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES",
                                "EXIT STATUS", "COMMANDS", "SETUP", "EXAMPLES", "SEE ALSO"})
        EXPECT_NE(page.find(std::string(" ") + heading + " "), std::string::npos) << heading;
    // Each status with the very text the door prints for it.
    for (const char* status :
         {"0 Q was pressed", "1 Carrier lost", "2 Missing or bad Portnumber",
          "3 Fossil init failure", "4 Users.Bbs Not found in path pointed to by Config.Ra",
          "5 path not found.", "/srv/ra/Config.Ra not found.", "SIGINT (128+2)",
          "SIGTERM (128+15)", "KIVRA_PORT", "fd:N", "stdio", "/dev/ttyS(n-1)",
          "ExitInfo.Bbs", "Config.Ra", "Users.Bbs", "Report.txt", "differs only in letter case"})
        EXPECT_NE(page.find(status), std::string::npos) << status;
}

// The run-time error numbers as the manual and the README list them, each
// OS error name checked against the mapping the door uses.
const std::map<std::string, int> kErrnoByName = {
    {"ENOENT", ENOENT}, {"ENOTDIR", ENOTDIR}, {"ENAMETOOLONG", ENAMETOOLONG},
    {"ELOOP", ELOOP},   {"EMFILE", EMFILE},   {"ENFILE", ENFILE},
    {"EACCES", EACCES}, {"EPERM", EPERM},     {"EROFS", EROFS},
    {"EISDIR", EISDIR}, {"ETXTBSY", ETXTBSY}, {"EBADF", EBADF},
    {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},   {"EFBIG", EFBIG},
};

// Checks "number ... (ENAME, ENAME)" pairs; gives how many names it checked.
int CheckErrorNumbers(const std::string& where, int number, const std::string& text) {
    int checked = 0;
    std::smatch m;
    std::string rest = text;
    while (std::regex_search(rest, m, std::regex("\\bE[A-Z]+\\b"))) {
        auto known = kErrnoByName.find(m.str());
        if (known == kErrnoByName.end()) {
            ADD_FAILURE() << where << ": unknown error name " << m.str();
        } else {
            EXPECT_EQ(Platform::IoErrorNumber(Platform::IoOp::Open, known->second), number)
                << where << " lists " << m.str() << " under " << number;
            ++checked;
        }
        rest = m.suffix();
    }
    return checked;
}

TEST(Manual, RunTimeErrorNumbersAgreeWithTheDoor) {
    std::string page = RenderedManual();
    std::size_t from = page.find("and the number as exit status:");
    ASSERT_NE(from, std::string::npos);
    std::string list = page.substr(from, page.find("The numbers 2 to 5", from) - from);
    std::smatch m;
    int checked = 0;
    std::string rest = list;
    while (std::regex_search(rest, m, std::regex(" (\\d+) ([^()]*\\(([A-Z, ]+)\\))"))) {
        checked += CheckErrorNumbers("kivra.1", std::stoi(m.str(1)), m.str(3));
        rest = m.suffix();
    }
    EXPECT_EQ(checked, static_cast<int>(kErrnoByName.size())) << list;

    std::string readme = ReadFileBytes(kSourceDir + "/README.md");
    checked = 0;
    std::regex row("\\| (\\d+) \\| [^|]*\\(([A-Z, ]+)\\)[^|]*\\|");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row);
         it != std::sregex_iterator(); ++it)
        checked += CheckErrorNumbers("README.md", std::stoi((*it)[1]), (*it)[2]);
    EXPECT_EQ(checked, static_cast<int>(kErrnoByName.size()));
}

TEST(Readme, ShowsEachWrapperScriptAsItShips) {
    std::string readme = ReadFileBytes(kSourceDir + "/README.md");
    std::vector<fs::path> scripts = ExampleScripts();
    ASSERT_GE(scripts.size(), 4u);
    for (const fs::path& script : scripts) {
        std::string block = "```sh\n" + ReadFileBytes(script.string()) + "```\n";
        EXPECT_NE(readme.find(block), std::string::npos)
            << "README.md does not show " << script.filename() << " as it is";
    }
}

}  // namespace
