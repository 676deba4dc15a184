// The installed door folder and the sysop's documentation. `cmake --install`
// must lay out a folder a sysop can use as it stands: the door byte for byte
// as built (never stripped), its link, setup, the manual page, the README
// and the wrapper scripts; a door rewritten after its build must fail the
// install; and setup run in that folder must change what that very door
// sends to a caller. The manual must render without a warning and list the
// exit statuses the door really gives, and the README must show the
// wrapper scripts as they ship.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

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
#include "tests/support/script_runner.h"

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

    EXPECT_TRUE(Executable(dir + "/setup")) << "no runnable setup in the folder";
    EXPECT_TRUE(SameBytes(dir + "/setup", KIVRA_SETUP_EXE));

    EXPECT_TRUE(SameBytes(dir + "/kivra.1", kSourceDir + "/doc/kivra.1"));
    EXPECT_TRUE(SameBytes(dir + "/README.md", kSourceDir + "/README.md"));
    // The README links the measured figures.
    EXPECT_TRUE(SameBytes(dir + "/BENCHMARKS.md", kSourceDir + "/BENCHMARKS.md"));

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

// --- The wrapper scripts, run as a BBS runs them, on the installed door ----

using Fixtures::MakeUser;

// A BBS with a remote caller on line, as the wrappers expect to find it.
Fixtures::BbsSpec RemoteCallerBbs() {
    return {.users = {MakeUser({.name = "JOHN SMITH", .security = 10})},
            .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}};
}

// The door's top-left corner and the first run of its top line: the frame's
// first bytes, the same on both sides.
const std::string kFormStart = "\xda\xc4\xc4\xc4";

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// A wrapper started with its standard input and output on the given
// descriptors (closed in the test after the start), in the installed folder's
// environment; standard error joins standard output.
struct Child {
    pid_t pid = -1;
    int status = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

void StartScript(Child& child, const std::string& script, const std::vector<std::string>& args,
                 const std::string& doorDir, const std::string& bbsDir, int in, int out) {
    child.pid = fork();
    if (child.pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (int fd = 3; fd < 256; ++fd) close(fd);
        std::vector<std::string> words = {"/bin/sh", script};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::string dirVar = "KIVRA_DIR=" + doorDir, raVar = "RA=" + bbsDir;
        char* env[] = {dirVar.data(), raVar.data(), const_cast<char*>("PATH=/usr/bin:/bin"),
                       const_cast<char*>("LANG=C"), nullptr};
        execve("/bin/sh", argv.data(), env);
        _exit(127);
    }
}

// Collects what arrives on fd for up to ms, until `until` has arrived.
void ReadUntil(int fd, std::string& got, const std::string& until, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.find(until) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// The exit status, or -1 when it did not end within ms.
int WaitExit(Child& child, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(20000);
    }
    return -1;
}

struct InstalledDoor {
    Fixtures::TempFolder folder;
    std::string Script(const std::string& name) const {
        return folder.dir + "/examples/" + name;
    }
};

void InstallTo(InstalledDoor& door) {
    CommandResult r = Install(door.folder.dir);
    ASSERT_EQ(r.status, 0) << r.output;
}

// The BBS bridges the caller to standard I/O: the form arrives on the pipe,
// a key from it works, the door's messages go to the script's log and not to
// the caller, and the end of the input is a lost carrier.
TEST(Wrappers, StdioScriptRunsTheDoorOnPipes) {
    InstalledDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "q" : "input closed");
        Fixtures::BbsFolder bbs(RemoteCallerBbs());
        int toDoor[2], fromDoor[2];
        ASSERT_EQ(pipe(toDoor), 0);
        ASSERT_EQ(pipe(fromDoor), 0);
        Child child;
        StartScript(child, door.Script("stdio.sh"), {bbs.Dir()}, door.folder.dir, bbs.Dir(),
                    toDoor[0], fromDoor[1]);
        close(toDoor[0]);
        close(fromDoor[1]);
        std::string got;
        ReadUntil(fromDoor[0], got, "Command?", 5000);
        ASSERT_NE(got.find(kFormStart), std::string::npos) << E2e::EscapeBytes(got);
        // The input stays open until the door has ended: bytes right before
        // the end of the input are not waited for once the carrier is gone.
        if (quit) {
            ASSERT_EQ(write(toDoor[1], "q", 1), 1);
        } else {
            close(toDoor[1]);
        }
        EXPECT_EQ(WaitExit(child, 5000), quit ? 0 : 1);
        if (quit) close(toDoor[1]);
        ReadUntil(fromDoor[0], got, "\x01", 300);   // whatever is left
        close(fromDoor[0]);
        EXPECT_EQ(Count(got, kFormStart), 1u) << E2e::EscapeBytes(got);
        EXPECT_EQ(got.find("Carrier lost"), std::string::npos) << "a message reached the caller";
        std::string log = ReadFileBytes(bbs.Path("kivra.log"));
        if (quit)
            EXPECT_EQ(log, "");
        else
            EXPECT_EQ(log.rfind("Carrier lost", 0), 0u) << log;
    }
}

// Started the inetd way, the script gets the caller's TCP connection as its
// standard input and output: the door must speak telnet on it, and nothing
// meant for the console may reach the caller.
TEST(Wrappers, TelnetScriptTakesTheConnectionFromStandardIO) {
    InstalledDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "q" : "caller gone");
        Fixtures::BbsFolder bbs(RemoteCallerBbs());
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        int caller = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), size), 0);
        int served = accept(listener, nullptr, nullptr);
        ASSERT_GE(served, 0);
        close(listener);
        Child child;
        StartScript(child, door.Script("telnet.sh"), {bbs.Dir()}, door.folder.dir, bbs.Dir(),
                    served, served);
        close(served);
        std::string got;
        ReadUntil(caller, got, "Command?", 5000);
        // The door offers to echo before anything else, as a telnet server.
        EXPECT_EQ(got.rfind("\xff\xfb\x01", 0), 0u) << E2e::EscapeBytes(got.substr(0, 40));
        ASSERT_NE(got.find(kFormStart), std::string::npos) << E2e::EscapeBytes(got);
        if (quit) {
            ASSERT_EQ(write(caller, "q", 1), 1);
        } else {
            shutdown(caller, SHUT_WR);   // the caller hangs up
        }
        EXPECT_EQ(WaitExit(child, 5000), quit ? 0 : 1);
        ReadUntil(caller, got, "\x01", 300);
        close(caller);
        EXPECT_EQ(Count(got, kFormStart), 1u) << "the console's copy of the form reached the caller";
        EXPECT_EQ(got.find("Carrier lost"), std::string::npos);
    }
}

// The serial wrapper, with KIVRA_PORT naming another device (here a
// pseudo-terminal standing in for a USB adapter) and the port as argument.
TEST(Wrappers, SerialScriptPassesThePortAndKeepsTheNamedLine) {
    InstalledDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    Fixtures::BbsFolder bbs(RemoteCallerBbs());
    E2e::Session s;
    ASSERT_TRUE(E2e::StartDoor(s, bbs, {.args = {door.Script("serial.sh"), bbs.Dir(), "1"},
                                        .callerLine = true,
                                        .env = {{"KIVRA_DIR", door.folder.dir}},
                                        .program = "/bin/sh"}));
    E2e::RunScript(s, R"(
        wait line "Command?"
        wait local "Command?"
        line "q"
        expect exit 0
    )");
    E2e::Session noPort;
    ASSERT_TRUE(E2e::StartDoor(noPort, bbs, {.args = {door.Script("serial.sh"), bbs.Dir()},
                                             .callerLine = true,
                                             .env = {{"KIVRA_DIR", door.folder.dir}},
                                             .program = "/bin/sh"}));
    E2e::RunScript(noPort, R"(
        expect local "usage: serial.sh NODE_FOLDER PORT"
        expect exit 2
    )");
}

// --- setup in the folder ---------------------------------------------------

std::string BlockOf(const std::string& door) {
    std::string bytes = ReadFileBytes(door);
    return bytes.size() < ConfigLayout::kFileOffset + ConfigLayout::kSize
               ? ""
               : bytes.substr(ConfigLayout::kFileOffset, ConfigLayout::kSize);
}

// setup is run from the folder as the sysop runs it, and the door started
// there afterwards (through its link, as a BBS may name it) sends the
// colours chosen: the frame, the command keys, the labels, the value slots
// and the command prompt each carry theirs; and it opens the macro file
// named and no info file. The built door is untouched.
TEST(InstalledFolder, SetupRunThereChangesWhatThatDoorSends) {
    InstalledDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    Fixtures::BbsFolder bbs(RemoteCallerBbs());
    const std::string macros = bbs.Path("macros.bbs");
    Fixtures::WriteFileBytes(macros, "MACRONAME Validate\r\nSECURITY 77\r\n");

    E2e::Session setup;
    ASSERT_TRUE(E2e::StartProgram(setup, {.program = door.folder.dir + "/setup",
                                          .workDir = door.folder.dir}));
    setup.names["macros"] = macros;
    ASSERT_TRUE(E2e::RunScript(setup, R"script(
        timeout 12000
        expect row local 1 "Border Color."
        local "14"
        expect row local 1 "Text Color."
        local "2\r"
        expect row local 1 "Value Color."
        local "12"
        expect row local 1 "Command color."
        local "4\r"
        expect row local 1 "What is the file with additional infomation? (ENTER for none)"
        local "\r"
        expect row local 1 "What is the file with macro's? (ENTER for none)"
        local $macros "\r"
        expect exit 0
    )script"));

    std::string block = BlockOf(door.folder.Path("Kivra.exe"));
    ASSERT_EQ(block.size(), ConfigLayout::kSize);
    EXPECT_EQ(block.substr(0, 40), "\x09\x1b[0;1;37m"
                                   "\x09\x1b[0;0;32m"
                                   "\x09\x1b[0;1;35m"
                                   "\x09\x1b[0;0;34m");
    EXPECT_EQ(block.substr(41, 80), std::string(80, ' '));
    std::string macroField = macros;
    macroField.resize(80, ' ');
    EXPECT_EQ(block.substr(133, 80), macroField);
    EXPECT_EQ(BlockOf(KIVRA_EXE), std::string(ConfigLayout::kShippedBlock, ConfigLayout::kSize))
        << "setup in the door folder changed the built door";

    E2e::Session s;
    ASSERT_TRUE(E2e::StartDoor(s, bbs, {.args = {"1"}, .callerLine = true,
                                        .program = door.folder.dir + "/kivra"}));
    E2e::RunScript(s, R"(
        let border "\e[0;1;37m"
        let text "\e[0;0;32m"
        let value "\e[0;1;35m"
        let command "\e[0;0;34m"
        wait line $border "\xda\xc4"
        expect line $border "\xb3" $command ">" $text ")Next "
        expect line $command "N" $text ")ame: " $value 35*"-"
        expect line $text "Command?"
        wait screen line 28 20 "Command?"
        expect colour line 1 1 7 bold
        expect colour line 2 2 4 normal
        expect colour line 3 2 2 normal
        expect colour line 28 20 2 normal
        # The paths answered: the macro file named, the info file none.
        line "m"
        wait line "Macroname ?"
        line "Validate\r"
        expect screen line 61 9 "   77"
        line "x"
        expect screen line 1 22 "Infofile not found."
        line "q"
        expect exit 0
        expect record 0 Security "77"
    )");
    for (const char* shipped : {"\x1b[0;0;31m", "\x1b[0;1;36m", "\x1b[0;1;33m", "\x1b[0;1;32m"})
        EXPECT_EQ(s.process.lineBytes.find(shipped), std::string::npos)
            << "the caller still received the shipped colour " << E2e::EscapeBytes(shipped);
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
