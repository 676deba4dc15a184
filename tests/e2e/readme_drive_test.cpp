// The README's test drive over telnet, as a new sysop runs it: the block of
// commands pasted at once into an interactive shell in a terminal window,
// from a source tree where scripts/demo has written the demo BBS. The
// listener must be up before the client connects, the door must find out
// that the terminal reads UTF-8, and "q" must end the session; then the
// README's own "kill %1" stops the listener.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"
#include "tests/support/script_shell.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = KIVRA_SOURCE_DIR;
const std::string kBuildDir = fs::path(KIVRA_EXE).parent_path().string();

// The block of shell commands that follows `after` in the README.
std::string ReadmeBlockAfter(const std::string& after) {
    const std::string readme = Fixtures::ReadFileBytes(kSourceDir + "/README.md");
    std::size_t at = readme.find(after);
    if (at == std::string::npos) return "";
    const std::size_t start = readme.find("```sh\n", at);
    if (start == std::string::npos) return "";
    const std::size_t end = readme.find("```", start + 6);
    return end == std::string::npos ? "" : readme.substr(start + 6, end - start - 6);
}

// A loopback port nobody listens on just now.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

bool Installed(const char* program) {
    return E2e::RunShell(std::string("command -v ") + program + " >/dev/null").status == 0;
}

TEST(ReadmeDrive, TheTelnetDrivePastedAsOneBlock) {
    for (const char* program : {"socat", "telnet", "ss"})
        if (!Installed(program)) GTEST_SKIP() << program << " is not installed; scripts/demo installs it";
    std::string block = ReadmeBlockAfter("Then the same demo BBS as a caller sees it");
    ASSERT_NE(block.find("telnet localhost 2323"), std::string::npos) << block;
    // The README's port, moved to a free one: another program may have 2323.
    const std::string port = std::to_string(FreePort());
    for (std::size_t at = block.find("2323"); at != std::string::npos; at = block.find("2323", at))
        block.replace(at, 4, port);

    // The source tree as the README has it after scripts/demo: the demo BBS
    // in demo/, the build in build/, the wrappers in doc/examples/.
    Fixtures::TempFolder tree;
    fs::create_symlink(kBuildDir, tree.Path("build"));
    fs::create_symlink(kSourceDir + "/doc", tree.Path("doc"));
    const E2e::ShellResult demo =
        E2e::RunShell(E2e::ShellQuote(kBuildDir + "/kivra-demo") + " " + E2e::ShellQuote(tree.Path("demo")));
    ASSERT_EQ(demo.status, 0) << demo.output;

    // The listener the block starts in the background is ended however the
    // test ends: a shell killed before "kill %1" would leave it listening.
    // ("[n]": the pattern does not match the shell that runs pkill.)
    struct ListenerGuard {
        std::string port;
        ~ListenerGuard() { E2e::RunShell("pkill -f " + E2e::ShellQuote("tcp-liste[n]:" + port + ",")); }
    } listener{port};
    E2e::Session s;
    ASSERT_TRUE(E2e::StartProgram(s, {.program = "/bin/bash",
                                      .args = {"--norc", "--noprofile", "-i"},
                                      .workDir = tree.dir,
                                      .env = {{"PS1", "$ "}}}));
    // A terminal window of today answers a cursor position request.
    s.local.answers = true;
    s.names["block"] = block;
    E2e::RunScript(s, R"(
        timeout 15000
        wait local "$ "
        local $block
        wait screen local 28 20 "Command?"
        expect screen local 1 1 "┌─────"
        expect screen local 1 5 "│N)ame: "
        local "q"
        wait local "Connection closed by foreign host."
        local "kill %1\r"
        local "exit\r"
        expect exit 0
    )");
    // The wrapper's journal says how the door ended: by "q".
    const std::string log = Fixtures::ReadFileBytes(tree.Path("demo/kivra.log"));
    EXPECT_NE(log.find("ended, code 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("ended, code 0"), log.find("ended, code")) << log;
}

}  // namespace
