// The installed door folder and the sysop's documentation. `cmake --install`
// must lay out a folder a sysop can use as it stands: the door byte for byte
// as built (never stripped), its link, setup, kivra-demo and kivra-node, the
// manual page, the README and the wrapper scripts; into a prefix of its own
// (/opt/kivra) as that folder, into any other (/usr/local) as lib/kivra with
// the commands in bin and the manual where man finds it, nothing else in
// the prefix. A door rewritten after its build must fail the install; setup
// run in that folder must change what that very door sends to a caller; and
// the commands must run the door in the node folder they are started in. The manual must render without a warning and list the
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/config_layout.h"
#include "platform/files.h"
#include "tests/e2e/setup_answers.h"
#include "tests/support/script_shell.h"
#include "tests/support/fixtures.h"
#include "tests/support/pty_process.h"
#include "tests/support/script_runner.h"

namespace {

namespace fs = std::filesystem;
using Fixtures::ReadFileBytes;

const std::string kSourceDir = KIVRA_SOURCE_DIR;

// The build the test belongs to: the folder of the door it was built with.
std::string BuildDir() { return fs::path(KIVRA_EXE).parent_path().string(); }

using CommandResult = E2e::ShellResult;
std::string Quote(const std::string& text) { return E2e::ShellQuote(text); }
CommandResult RunCommand(const std::string& command) { return E2e::RunShell(command); }

CommandResult Install(const std::string& prefix, const std::string& more = "") {
    return RunCommand("cmake --install " + Quote(BuildDir()) + " --prefix " + Quote(prefix) + more);
}

// An install staged under destDir, as a package build makes it.
CommandResult StagedInstall(const std::string& destDir, const std::string& prefix) {
    return RunCommand("DESTDIR=" + Quote(destDir) + " cmake --install " + Quote(BuildDir()) +
                      " --prefix " + Quote(prefix));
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

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// A wrapper script as installed: the folder it lies in is the KIVRA_DIR it
// falls back on.
std::string InstalledScript(const fs::path& script, const std::string& folder) {
    std::string text = ReadFileBytes(script.string());
    const std::string shipped = "${KIVRA_DIR:-/opt/kivra}";
    std::size_t at = text.find(shipped);
    if (at != std::string::npos) text.replace(at, shipped.size(), "${KIVRA_DIR:-" + folder + "}");
    return text;
}

// The door folder at dir, whose scripts name it as finalDir (where it is
// used: dir without the staging folder of a DESTDIR install).
// A door folder of its own holds man/man1 too (ownFolder), where man looks
// beside a folder of commands on the PATH.
void ExpectDoorFolder(const std::string& dir, const std::string& finalDir, bool ownFolder) {
    Names names{"BENCHMARKS.md", "Kivra.exe", "README.md", "examples", "kivra",
                "kivra-demo", "kivra-node", "kivra.1", "setup"};
    if (ownFolder) names.push_back("man");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Entries(dir), names) << dir;
    EXPECT_TRUE(SameBytes(dir + "/Kivra.exe", KIVRA_EXE))
        << "the installed door differs from the one built";
    EXPECT_TRUE(Executable(dir + "/Kivra.exe"));

    struct stat st {};
    ASSERT_EQ(lstat((dir + "/kivra").c_str(), &st), 0) << "no kivra in the folder";
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "kivra is not a link";
    // Relative, so that the folder can be moved or copied whole.
    EXPECT_EQ(fs::read_symlink(dir + "/kivra").string(), "Kivra.exe");
    EXPECT_TRUE(fs::equivalent(dir + "/kivra", dir + "/Kivra.exe"));

    for (const char* program : {"setup", "kivra-demo", "kivra-node"}) {
        EXPECT_TRUE(Executable(dir + "/" + program)) << "no runnable " << program << " in the folder";
        EXPECT_TRUE(SameBytes(dir + "/" + program, BuildDir() + "/" + program)) << program;
    }

    EXPECT_TRUE(SameBytes(dir + "/kivra.1", BuildDir() + "/kivra.1"));
    if (ownFolder) {
        EXPECT_EQ(Entries(dir + "/man/man1"),
                  (Names{"kivra-demo.1", "kivra-node.1", "kivra.1", "setup.1"}));
        EXPECT_EQ(fs::read_symlink(dir + "/man/man1/kivra.1").string(), "../../kivra.1");
        for (const char* command : {"setup", "kivra-demo", "kivra-node"})
            EXPECT_EQ(ReadFileBytes(dir + "/man/man1/" + command + ".1"), ".so man1/kivra.1\n") << command;
    }
    EXPECT_TRUE(SameBytes(dir + "/README.md", kSourceDir + "/README.md"));
    // The README links the measured figures.
    EXPECT_TRUE(SameBytes(dir + "/BENCHMARKS.md", kSourceDir + "/BENCHMARKS.md"));

    std::vector<fs::path> scripts = ExampleScripts();
    ASSERT_FALSE(scripts.empty());
    for (const fs::path& script : scripts) {
        std::string installed = dir + "/examples/" + script.filename().string();
        EXPECT_NE(ReadFileBytes(script.string()).find("${KIVRA_DIR:-/opt/kivra}"), std::string::npos)
            << script << " no longer falls back on the door folder";
        EXPECT_EQ(ReadFileBytes(installed), InstalledScript(script, finalDir)) << installed;
        EXPECT_TRUE(Executable(installed)) << installed;
    }
}

TEST(InstalledFolder, HoldsTheDoorItsLinkSetupTheToolsTheManualTheReadmeAndTheScripts) {
    Fixtures::TempFolder t;
    std::string dir = t.Path("kivra");   // not there yet: the install makes it
    CommandResult r = Install(dir);
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectDoorFolder(dir, dir, true);
    EXPECT_EQ(Entries(t.dir), Names{"kivra"}) << "the install wrote beside its prefix";
    // With the folder on the PATH, man finds the page under each program's
    // name, setup's too, and shows the manual.
    const std::string path = "env -u MANPATH PATH=" + Quote(dir) + ":/usr/bin:/bin ";
    const std::string page = RunCommand("MANWIDTH=80 man -l " + Quote(dir + "/kivra.1") + " 2>/dev/null").output;
    ASSERT_NE(page.find("kivra-node"), std::string::npos);
    for (const char* command : {"kivra", "setup", "kivra-demo", "kivra-node"}) {
        CommandResult man = RunCommand(path + "man -w " + command);
        EXPECT_EQ(man.output, dir + "/kivra.1\n") << command;  // through man/man1
        man = RunCommand(path + "MANWIDTH=80 man " + command + " 2>/dev/null");
        EXPECT_EQ(man.output, page) << command;
    }
    // Installing again over the folder, as an upgrade does.
    r = Install(dir + "/");
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectDoorFolder(dir, dir, true);
}

// The default prefix, staged as a package build stages it: the door folder
// in lib/kivra, the commands in bin, the manual page where man finds it,
// and nothing else anywhere in the prefix.
TEST(SystemInstall, DefaultPrefixKeepsTheDoorFolderInLibAndNothingLoose) {
    Fixtures::TempFolder t;
    CommandResult r = StagedInstall(t.dir, "/usr/local");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Entries(t.dir), Names{"usr"});
    const std::string prefix = t.dir + "/usr/local";
    EXPECT_EQ(Entries(prefix), (Names{"bin", "lib", "share"}));
    EXPECT_EQ(Entries(prefix + "/lib"), Names{"kivra"});
    EXPECT_EQ(Entries(prefix + "/share"), Names{"man"});
    EXPECT_EQ(Entries(prefix + "/share/man"), Names{"man1"});
    EXPECT_EQ(Entries(prefix + "/share/man/man1"),
              (Names{"kivra-demo.1", "kivra-node.1", "kivra-setup.1", "kivra.1", "setup.1"}));
    EXPECT_TRUE(SameBytes(prefix + "/share/man/man1/kivra.1", BuildDir() + "/kivra.1"));
    ExpectDoorFolder(prefix + "/lib/kivra", "/usr/local/lib/kivra", false);

    EXPECT_EQ(Entries(prefix + "/bin"), (Names{"kivra", "kivra-demo", "kivra-node", "kivra-setup"}));
    // Links relative to bin, so that the staged tree works where unpacked.
    for (const auto& [command, program] : std::vector<std::pair<std::string, std::string>>{
             {"kivra", "Kivra.exe"}, {"kivra-demo", "kivra-demo"}, {"kivra-node", "kivra-node"}}) {
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(prefix + "/bin/" + command, ec).string(), "../lib/kivra/" + program)
            << command;
        EXPECT_TRUE(fs::equivalent(prefix + "/bin/" + command, prefix + "/lib/kivra/" + program, ec))
            << command;
    }
    EXPECT_TRUE(Executable(prefix + "/bin/kivra-setup"));

    // man finds the page by the prefix's manual path, as it does under
    // /usr/local/share/man.
    const std::string page = prefix + "/share/man/man1/kivra.1";
    CommandResult man = RunCommand("man -M " + Quote(prefix + "/share/man") + " -w kivra");
    EXPECT_EQ(man.status, 0) << man.output;
    EXPECT_EQ(man.output, page + "\n");
    man = RunCommand("MANPATH=" + Quote(prefix + "/share/man") + " man -w kivra");
    EXPECT_EQ(man.output, page + "\n");
    // The other commands lead to the same page.
    const std::string shown = RunCommand("MANWIDTH=80 man -M " + Quote(prefix + "/share/man") +
                                         " kivra 2>/dev/null").output;
    ASSERT_NE(shown.find("kivra-node"), std::string::npos);
    for (const char* command : {"kivra-setup", "setup", "kivra-demo", "kivra-node"}) {
        man = RunCommand("MANWIDTH=80 man -M " + Quote(prefix + "/share/man") + " " + command +
                         " 2>/dev/null");
        EXPECT_EQ(man.status, 0) << command;
        EXPECT_EQ(man.output, shown) << command;
    }
}

TEST(InstalledFolder, StripLeavesTheDoorAsBuilt) {
    Fixtures::TempFolder t;
    struct Case { std::string prefix, door; };
    for (const Case& c : {Case{t.Path("kivra"), t.Path("kivra/Kivra.exe")},
                          Case{t.Path("usr"), t.Path("usr/lib/kivra/Kivra.exe")}}) {
        CommandResult r = Install(c.prefix, " --strip");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(SameBytes(c.door, KIVRA_EXE)) << "--strip rewrote the door";
        EXPECT_NE(r.output.find("Checking the configuration block: " + c.door), std::string::npos)
            << r.output;
    }
}

// A door rewritten in place (here outside its block) keeps its time stamp
// the same as the build's, so an install that copies only what changed
// would take it as up to date and leave it: the install must put a fresh
// copy of the build's in its place all the same.
TEST(InstalledFolder, ADoorRewrittenInPlaceIsReplacedByTheBuildsOwn) {
    Fixtures::TempFolder t;
    ASSERT_EQ(Install(t.Path("kivra")).status, 0);
    std::string door = t.Path("kivra/Kivra.exe");
    std::string bytes = ReadFileBytes(door);
    ASSERT_GT(bytes.size(), ConfigLayout::kFileOffset + ConfigLayout::kSize + 100);
    bytes[ConfigLayout::kFileOffset + ConfigLayout::kSize + 50] ^= 0x55;
    Fixtures::WriteFileBytes(door, bytes);
    struct stat built {};
    ASSERT_EQ(stat(KIVRA_EXE, &built), 0);
    timespec times[2] = {built.st_atim, built.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, door.c_str(), times, 0), 0);

    CommandResult r = Install(t.Path("kivra"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(SameBytes(door, KIVRA_EXE)) << "the rewritten door was left in place";
}

// --- Settings across an install ---------------------------------------------

std::string BlockOf(const std::string& door) {
    std::string bytes = ReadFileBytes(door);
    return bytes.size() < ConfigLayout::kFileOffset + ConfigLayout::kSize
               ? ""
               : bytes.substr(ConfigLayout::kFileOffset, ConfigLayout::kSize);
}

std::string Put(std::string bytes, std::size_t offset, const std::string& what) {
    return bytes.replace(offset, what.size(), what);
}

// A block as setup leaves it after a run: bold white, green, bold magenta
// and blue, an info file named, no macro file.
std::string PatchedBlock() {
    std::string block(ConfigLayout::kShippedBlock, ConfigLayout::kSize);
    block = Put(block, 1, "\x1b[0;1;37m");
    block = Put(block, 11, "\x1b[0;0;32m");
    block = Put(block, 21, "\x1b[0;1;35m");
    block = Put(block, 31, "\x1b[0;0;34m");
    std::string info = "/srv/ra/known users.txt";
    info.resize(ConfigLayout::kPathWritten, ' ');
    block = Put(block, 41, info);
    block = Put(block, 133, std::string(ConfigLayout::kPathWritten, ' '));
    return block;
}

// The settings live inside Kivra.exe: an install over a door carries its
// block into the new one when it is a valid block, and says so; any other
// file's bytes never reach the new door, which then has the shipped
// settings, and the install says that too. Either way every other byte is
// the build's.
TEST(InstalledFolder, AnInstallKeepsTheSettingsOfTheDoorItReplaces) {
    const std::string built = ReadFileBytes(KIVRA_EXE);
    const std::size_t at = ConfigLayout::kFileOffset;
    const std::string patched = Put(built, at, PatchedBlock());
    struct Case {
        const char* what;
        std::string old;   // the file the install replaces; empty for none
        bool kept;
    };
    const Case cases[] = {
        {"patched by setup", patched, true},
        {"as shipped", built, true},
        {"no door there yet", "", false},
        {"a length byte damaged", Put(patched, at + 40, "\x5a"), false},
        {"a colour that is no colour digit", Put(patched, at + 8, "9"), false},
        {"a colour not bold or normal", Put(patched, at + 15, "2"), false},
        {"a colour field not a colour sequence", Put(patched, at + 21, "\x1b[1;0;35m"), false},
        {"a path with a control character", Put(patched, at + 60, "\t"), false},
        {"a path with a byte above 126", Put(patched, at + 200, "\x82"), false},
        {"too short to hold a block", patched.substr(0, at + 100), false},
        {"a shell script", "#!/bin/sh\nexit 0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::TempFolder t;
        const std::string dir = t.Path("kivra"), door = dir + "/Kivra.exe";
        if (!c.old.empty()) {
            fs::create_directory(dir);
            Fixtures::WriteFileBytes(door, c.old);
        }
        CommandResult r = Install(dir);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string expected = c.kept ? Put(built, at, c.old.substr(at, ConfigLayout::kSize))
                                            : built;
        EXPECT_TRUE(ReadFileBytes(door) == expected)
            << "block after the install: " << E2e::EscapeBytes(BlockOf(door));
        const bool saidKept =
            r.output.find("Keeping the settings of the door it replaces: " + door) !=
                std::string::npos &&
            r.output.find("Wrote the settings kept into the new door: " + door) != std::string::npos;
        const bool saidNotKept =
            r.output.find("Not keeping the settings of " + door +
                          ": it holds no valid configuration block; the new door has the "
                          "shipped settings") != std::string::npos;
        EXPECT_EQ(saidKept, c.kept) << r.output;
        EXPECT_EQ(saidNotKept, !c.kept && !c.old.empty()) << r.output;
        EXPECT_TRUE(Executable(door));
    }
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
        E2e::ResetChildSignals();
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

// A door folder of its own, installed as /opt/kivra is.
struct InstalledDoor {
    Fixtures::TempFolder folder;
    std::string dir = folder.Path("kivra");
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Script(const std::string& name) const { return dir + "/examples/" + name; }
};

void InstallTo(InstalledDoor& door) {
    CommandResult r = Install(door.dir);
    ASSERT_EQ(r.status, 0) << r.output;
}

// A node folder without ExitInfo.Bbs has no caller: every wrapper says so
// and stops before the door would start for the console alone. The file is
// found in any letter case, as the door finds it.
TEST(Wrappers, EachRefusesANodeFolderWithoutExitInfo) {
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"serial.sh", "1"}, {"pty.sh", "/dev/null"}, {"stdio.sh", ""}, {"telnet.sh", ""}};
    for (const auto& [name, arg] : scripts) {
        SCOPED_TRACE(name);
        Fixtures::TempFolder node;
        const std::string run = "cd / && KIVRA_DIR=" + Quote(node.Path("no-door")) + " RA=" +
                                Quote(node.dir) + " sh " +
                                Quote(kSourceDir + "/doc/examples/" + name) + " " +
                                Quote(node.dir) + (arg.empty() ? "" : " " + Quote(arg)) +
                                " </dev/null";
        CommandResult r = RunCommand(run);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(name + ": no ExitInfo.Bbs in " + node.dir), std::string::npos)
            << r.output;
        Fixtures::WriteFileBytes(node.Path("EXITINFO.BBS"), std::string(475, '\0'));
        r = RunCommand(run);
        EXPECT_EQ(r.output.find("no ExitInfo.Bbs"), std::string::npos) << r.output;
        EXPECT_NE(r.status, 1) << "past the check, the missing door is what fails";
    }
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
        StartScript(child, door.Script("stdio.sh"), {bbs.Dir()}, door.dir, bbs.Dir(),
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
// meant for the console may reach the caller. A door that fails leaves its
// message in kivra.log in the node folder.
TEST(Wrappers, TelnetScriptTakesTheConnectionFromStandardIO) {
    InstalledDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "q" : "caller gone");
        Fixtures::BbsFolder bbs(RemoteCallerBbs());
        // A journal line of a door of another node, kept: the log is
        // appended to.
        Fixtures::WriteFileBytes(bbs.Path("kivra.log"), "an earlier line\n");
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
        StartScript(child, door.Script("telnet.sh"), {bbs.Dir()}, door.dir, bbs.Dir(),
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
        const std::string log = ReadFileBytes(bbs.Path("kivra.log"));
        EXPECT_EQ(log.rfind("an earlier line\n", 0), 0u) << log;
        EXPECT_EQ(log.find("ended, code 1: Carrier lost") != std::string::npos, !quit) << log;
    }
}

// A fatal end before the form, for a telnet caller: nothing reaches him, and
// the message is in kivra.log in the node folder.
TEST(Wrappers, TelnetScriptKeepsAFatalMessageInTheNodeFolder) {
    InstalledDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    Fixtures::BbsFolder bbs({.writeUsers = false,
                             .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Child child;
    StartScript(child, door.Script("telnet.sh"), {bbs.Dir()}, door.dir, bbs.Dir(), pair[1], pair[1]);
    close(pair[1]);
    EXPECT_EQ(WaitExit(child, 5000), 4);
    std::string got;
    ReadUntil(pair[0], got, "\x01", 300);
    close(pair[0]);
    EXPECT_EQ(got.find("Users.Bbs"), std::string::npos) << E2e::EscapeBytes(got);
    const std::string log = ReadFileBytes(bbs.Path("kivra.log"));
    EXPECT_NE(log.find("ended, code 4: Users.Bbs Not found in path pointed to by Config.Ra"),
              std::string::npos)
        << log;
}

// The virtual modem's link is opened by path: a link that is not there, or
// a folder for it that was never made (/run is emptied at every boot), is
// said as what it is before the door would fail with "Fossil init failure".
TEST(Wrappers, PtyScriptSaysWhatIsMissingOfItsLink) {
    struct Case {
        const char* what;
        std::string link;
        std::string says;
    };
    Fixtures::TempFolder run;
    const Case cases[] = {
        {"no folder", run.Path("bbs/node1"),
         "pty.sh: no folder " + run.Path("bbs") + " for the link " + run.Path("bbs/node1") +
             ": create it (mkdir -p " + run.Path("bbs") + ") before the virtual modem starts"},
        {"no link", run.Path("node1"),
         "pty.sh: no pseudo-terminal at " + run.Path("node1") + ": is the virtual modem running?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::BbsFolder bbs(RemoteCallerBbs());
        CommandResult r = RunCommand("KIVRA_DIR=" + Quote(bbs.Path("no-door")) + " RA=" + Quote(bbs.Dir()) +
                                     " sh " + Quote(kSourceDir + "/doc/examples/pty.sh") + " " +
                                     Quote(bbs.Dir()) + " " + Quote(c.link) + " </dev/null");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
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
                                        .env = {{"KIVRA_DIR", door.dir}},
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
                                             .env = {{"KIVRA_DIR", door.dir}},
                                             .program = "/bin/sh"}));
    E2e::RunScript(noPort, R"(
        expect local "usage: serial.sh NODE_FOLDER PORT"
        expect exit 2
    )");
}

// --- setup in the folder ---------------------------------------------------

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
    ASSERT_TRUE(E2e::StartProgram(setup, {.program = door.dir + "/setup",
                                          .workDir = door.dir}));
    setup.names["macros"] = macros;
    ASSERT_TRUE(E2e::RunScript(setup, std::string(SetupE2e::kColourAnswers) + R"script(
        local "\r"
        expect row local 1 "What is the file with macro's? (ENTER for none)"
        local $macros "\r"
        expect exit 0
    )script"));

    std::string block = BlockOf(door.Path("Kivra.exe"));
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
                                        .program = door.dir + "/kivra"}));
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

// --- The commands of a system-wide install --------------------------------

// Installed into a prefix of the system's kind (a temporary /usr), so that
// the paths the install writes into the scripts are the ones used.
struct SystemDoor {
    Fixtures::TempFolder folder;
    std::string prefix = folder.Path("usr");
    std::string Bin(const std::string& command) const { return prefix + "/bin/" + command; }
    std::string Door(const std::string& name) const { return prefix + "/lib/kivra/" + name; }
};

void InstallTo(SystemDoor& door) {
    CommandResult r = Install(door.prefix);
    ASSERT_EQ(r.status, 0) << r.output;
}

// A BBS runs the door in the caller's node folder, RA naming the BBS: the
// door must take the caller from that folder's ExitInfo.Bbs (here made by
// kivra-node) and the users from the BBS (here written by kivra-demo),
// whether started as bin/kivra or by a wrapper script that falls back on
// the installed door.
TEST(SystemInstall, CommandsRunTheDoorInTheNodeFolderTheyAreStartedIn) {
    SystemDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    Fixtures::TempFolder t;
    const std::string bbs = t.Path("bbs"), node = t.Path("node1");
    CommandResult r = RunCommand(Quote(door.Bin("kivra-demo")) + " " + Quote(bbs));
    ASSERT_EQ(r.status, 0) << r.output;
    r = RunCommand(Quote(door.Bin("kivra-node")) + " " + Quote(node) + " 100");
    ASSERT_EQ(r.status, 0) << r.output;

    struct Case {
        const char* how;
        std::string program;
        std::vector<std::string> args;
        std::string workDir;
    };
    const Case cases[] = {
        {"bin/kivra", door.Bin("kivra"), {"1"}, node},
        {"the serial wrapper", "/bin/sh", {door.Door("examples/serial.sh"), node, "1"}, t.dir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        E2e::Session s;
        // The environment has no KIVRA_DIR: the wrapper finds the door by
        // the folder it was installed in.
        ASSERT_TRUE(E2e::StartProgram(s, {.program = c.program, .args = c.args,
                                          .workDir = c.workDir, .env = {{"RA", bbs}},
                                          .callerLine = true},
                                      bbs + "/Users.Bbs"));
        // The demo's first user is the sysop at 65000: a caller of level
        // 100 starts at John Smith.
        E2e::RunScript(s, R"(
            wait screen line 9 5 "John Smith"
            line "q"
            expect exit 0
            expect users unchanged
        )");
        EXPECT_EQ(s.process.lineBytes.find("Sysop"), std::string::npos);
    }
}

// kivra-setup runs setup in the door folder, wherever it is started: the
// installed door gets the answers, a Kivra.exe in the current folder none.
TEST(SystemInstall, KivraSetupPatchesTheInstalledDoor) {
    SystemDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    Fixtures::TempFolder elsewhere;
    const std::string decoy = elsewhere.Path("Kivra.exe");
    Fixtures::WriteFileBytes(decoy, ReadFileBytes(KIVRA_EXE));
    E2e::Session setup;
    ASSERT_TRUE(E2e::StartProgram(setup, {.program = door.Bin("kivra-setup"),
                                          .workDir = elsewhere.dir}));
    ASSERT_TRUE(E2e::RunScript(setup, SetupE2e::AnswersUpToTheMacroFile() + R"script(
        local "\r"
        expect exit 0
    )script"));
    std::string block = BlockOf(door.Door("Kivra.exe"));
    ASSERT_EQ(block.size(), ConfigLayout::kSize);
    EXPECT_EQ(block.substr(0, 10), "\x09\x1b[0;1;37m");
    EXPECT_EQ(block.substr(41, 16), "/srv/ra/info.txt");
    EXPECT_EQ(BlockOf(decoy), std::string(ConfigLayout::kShippedBlock, ConfigLayout::kSize))
        << "kivra-setup patched the Kivra.exe of the folder it was started in";

    // An upgrade, as the same install again: the answers stay.
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    EXPECT_EQ(BlockOf(door.Door("Kivra.exe")), block) << "the install lost setup's answers";
}

// kivra-setup answers --help and --version with its own name, in the source
// tree (where no door folder lies beside it) as installed; any other
// argument is refused with its usage on standard error.
TEST(SystemInstall, KivraSetupAnswersHelpAndVersionItself) {
    SystemDoor door;
    ASSERT_NO_FATAL_FAILURE(InstallTo(door));
    const std::string version = RunCommand(Quote(KIVRA_EXE) + " --version").output;
    ASSERT_EQ(version.rfind("kivra (Kivra) ", 0), 0u) << version;
    for (const std::string& command : {kSourceDir + "/scripts/kivra-setup", door.Bin("kivra-setup")}) {
        SCOPED_TRACE(command);
        CommandResult r = RunCommand("cd / && " + Quote(command) + " --help 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.rfind("usage: kivra-setup\n", 0), 0u) << r.output;
        EXPECT_NE(r.output.find("kivra-setup --help | --version\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("kivra(1)"), std::string::npos) << r.output;
        r = RunCommand("(cd / && " + Quote(command) + " --bogus 2>&1 >/dev/null)");
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_EQ(r.output.rfind("usage: kivra-setup\n", 0), 0u) << r.output;
    }
    CommandResult r = RunCommand(Quote(door.Bin("kivra-setup")) + " --version");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "kivra-setup" + version.substr(5)) << r.output;
}

// --- The manual -------------------------------------------------------------

// The page as the build writes it from doc/kivra.1, with its footer.
std::string ManualPath() { return BuildDir() + "/kivra.1"; }

// The .TH line of a page.
std::string FooterOf(const std::string& page) {
    std::smatch m;
    const std::string text = ReadFileBytes(page);
    return std::regex_search(text, m, std::regex("(^|\n)(\\.TH [^\n]*)")) ? m.str(2) : "";
}

std::string UtcDate(const std::string& epoch) {
    return RunCommand("date -u -d @" + Quote(epoch) + " +%Y-%m-%d").output;
}

// The build's page is doc/kivra.1 with its footer filled in: the version of
// CMakeLists.txt and the release's date the build took (the last commit's,
// which the package's changelog gives too); nothing else of it changes.
TEST(Manual, TheFooterGivesTheBuildsVersionAndTheReleasesDate) {
    const std::string cache = ReadFileBytes(BuildDir() + "/CMakeCache.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cache, m, std::regex("CMAKE_PROJECT_VERSION:STATIC=([0-9.]+)")));
    const std::string version = m.str(1);
    ASSERT_TRUE(std::regex_search(cache, m, std::regex("KIVRA_RELEASE_EPOCH:INTERNAL=([0-9]+)")));
    const std::string date = UtcDate(m.str(1));
    ASSERT_EQ(date.size(), 11u) << date;
    EXPECT_EQ(FooterOf(ManualPath()),
              ".TH KIVRA 1 \"" + date.substr(0, 10) + "\" \"Kivra " + version + "\" \"User Commands\"");
    std::string source = ReadFileBytes(kSourceDir + "/doc/kivra.1");
    const std::string footer = FooterOf(kSourceDir + "/doc/kivra.1");
    ASSERT_FALSE(footer.empty());
    source.replace(source.find(footer), footer.size(), FooterOf(ManualPath()));
    EXPECT_TRUE(source == ReadFileBytes(ManualPath())) << "the build changed the page beyond its footer";

    // The version raised in a copy of the source tree outside git: the page
    // follows it, with SOURCE_DATE_EPOCH's date.
    Fixtures::TempFolder t;
    const std::string copy = t.Path("src");
    fs::create_directory(copy);
    CommandResult r = RunCommand(
        "tar -C " + Quote(kSourceDir) + " --exclude=./.git --exclude='./build*' --exclude=./demo -cf - . | tar -C " +
        Quote(copy) + " -xf - && sed -i 's/^project(Kivra VERSION [0-9.]*/project(Kivra VERSION 1.11.0/' " +
        Quote(copy + "/CMakeLists.txt") + " && SOURCE_DATE_EPOCH=1700000000 cmake -S " + Quote(copy) + " -B " +
        Quote(t.Path("build")) + " -DKIVRA_TESTS=OFF 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(FooterOf(t.Path("build/kivra.1")), ".TH KIVRA 1 \"2023-11-14\" \"Kivra 1.11.0\" \"User Commands\"");
}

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

// EXAMPLES as the page renders it, line for line.
std::string ManualExamples() {
    CommandResult r = RunCommand("MANWIDTH=200 man -l " + Quote(ManualPath()) + " 2>/dev/null");
    const std::size_t start = r.output.find("\nEXAMPLES\n"), end = r.output.find("\nNOTES\n");
    return start == std::string::npos || end == std::string::npos ? "" : r.output.substr(start, end - start);
}

// The examples give the package's paths first, the cmake layouts after, and
// a line for each wrapper script the package ships, with the socat lines of
// the scripts' own comments (the virtual modem, the telnet door).
TEST(Manual, ExamplesGiveThePackagesPathsFirstAndEveryWrapperLine) {
    const std::string examples = ManualExamples();
    ASSERT_FALSE(examples.empty());
    const std::size_t cmake = examples.find("Without the package");
    ASSERT_NE(cmake, std::string::npos) << examples;
    EXPECT_GT(examples.find("cmake --install build"), cmake) << examples;
    EXPECT_LT(examples.find("apt-get install ./kivra_*.deb"), cmake) << examples;
    EXPECT_LT(examples.find("RA=/srv/ra kivra 2"), cmake) << examples;
    EXPECT_GT(examples.find("/opt/kivra"), cmake) << "a folder of its own comes first: " << examples;
    EXPECT_GT(examples.find("/usr/local"), cmake) << examples;
    for (const fs::path& script : ExampleScripts()) {
        SCOPED_TRACE(script.filename().string());
        EXPECT_NE(examples.find("/usr/lib/kivra/examples/" + script.filename().string() + " /srv/ra/node1"),
                  std::string::npos)
            << examples;
        // Each socat line of the script's comment, as far as it names no
        // placeholder ("..."), stands in the examples.
        const std::string text = ReadFileBytes(script.string());
        std::smatch m;
        for (auto it = text.cbegin(); std::regex_search(it, text.cend(), m, std::regex("(socat [a-z-]+[:,][^\n]*)"));
             it = m.suffix().first) {
            std::string line = m.str(1);
            line = line.substr(0, line.find("exec:"));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            const std::size_t listen = line.find("tcp-listen:2323");
            // The telnet door's listener reuses its address in the example.
            if (line.find(",fork") != std::string::npos) line.replace(listen, 20, "tcp-listen:2323,reuseaddr,fork");
            EXPECT_NE(examples.find(line), std::string::npos) << line << "\n" << examples;
        }
    }
    EXPECT_NE(examples.find("exec:'/usr/lib/kivra/examples/telnet.sh /srv/ra/node1',nofork"), std::string::npos)
        << examples;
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
    const std::size_t to = page.find("are also codes of fatal conditions", from);
    ASSERT_NE(to, std::string::npos) << "the list's end";
    std::string list = page.substr(from, to - from);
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
