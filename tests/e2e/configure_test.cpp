// A build on a machine without the test libraries: the configure must not
// stop, must say which tests are skipped, and must still build the door,
// setup and the tools, a door that runs. Each case configures this source
// tree afresh in a folder of its own, with the compilers of this build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/script_shell.h"
#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace {

namespace fs = std::filesystem;

using Command = E2e::ShellResult;
using E2e::RunShell;
std::string Quote(const std::string& text) { return E2e::ShellQuote(text); }

Command Configure(const std::string& buildDir, const std::string& options) {
    return RunShell("cmake -S " + Quote(KIVRA_SOURCE_DIR) + " -B " + Quote(buildDir) +
                      " -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=" + Quote(KIVRA_C_COMPILER) +
                      " -DCMAKE_CXX_COMPILER=" + Quote(KIVRA_CXX_COMPILER) + " " + options);
}

// The targets the configured build knows, one "... name" line each.
bool HasTarget(const std::string& help, const std::string& target) {
    return help.find("... " + target + "\n") != std::string::npos ||
           help.find(target + ": ") != std::string::npos;
}

TEST(BuildWithoutTestLibraries, NoGoogleTestBuildsTheDoorSetupAndTheTools) {
    Fixtures::TempFolder t;
    const std::string build = t.Path("build");
    Command configure = Configure(build, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON");
    ASSERT_EQ(configure.status, 0) << configure.output;
    EXPECT_NE(configure.output.find("GoogleTest not found (Debian: libgtest-dev libgmock-dev): "
                                    "the tests are skipped; the door and setup are built"),
              std::string::npos)
        << configure.output;

    Command made = RunShell("cmake --build " + Quote(build) + " -j2");
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* program : {"Kivra.exe", "setup", "kivra-demo", "kivra-node"})
        EXPECT_EQ(access((build + "/" + program).c_str(), X_OK), 0) << program;
    EXPECT_FALSE(fs::exists(build + "/tests/kivra_unit_tests"));

    // The door built so runs: in the demo its own kivra-demo writes.
    const std::string demo = t.Path("demo");
    Command written = RunShell(Quote(build + "/kivra-demo") + " " + Quote(demo));
    ASSERT_EQ(written.status, 0) << written.output;
    E2e::Session s;
    ASSERT_TRUE(E2e::StartProgram(s, {.program = demo + "/Kivra.exe", .workDir = demo,
                                      .env = {{"RA", demo}}}));
    E2e::RunScript(s, R"(
        wait screen local 9 5 "Sysop"
        local "q"
        expect exit 0
    )");
}

// Without libvterm only the end-to-end tests go; the rest still build.
TEST(BuildWithoutTestLibraries, NoLibvtermSkipsOnlyTheEndToEndTests) {
    Fixtures::TempFolder t;
    const std::string build = t.Path("build");
    // Where this build found libvterm is searched no more, under either of
    // the names a merged /usr gives the folder.
    std::string folder = fs::path(KIVRA_VTERM_LIB).parent_path().string();
    std::string ignored = folder;
    if (folder.rfind("/usr/", 0) == 0) ignored.append(";").append(folder.substr(4));
    Command configure = Configure(build, "-DCMAKE_IGNORE_PATH=" + Quote(ignored));
    ASSERT_EQ(configure.status, 0) << configure.output;
    EXPECT_NE(configure.output.find("libvterm not found (Debian: libvterm-dev): "
                                    "the end-to-end tests are skipped"),
              std::string::npos)
        << configure.output;
    Command help = RunShell("cmake --build " + Quote(build) + " --target help");
    ASSERT_EQ(help.status, 0) << help.output;
    for (const char* target : {"kivra_door_exe", "setup", "kivra_mkdemo", "kivra_mknode",
                               "kivra_unit_tests", "kivra_setup_tests", "kivra_platform_tests"})
        EXPECT_TRUE(HasTarget(help.output, target)) << target << "\n" << help.output;
    EXPECT_FALSE(HasTarget(help.output, "kivra_e2e_tests")) << help.output;
}

}  // namespace
