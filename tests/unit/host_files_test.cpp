// ExitInfo.Bbs and Config.Ra: where they are looked for and what is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "door/control/host_files.h"
#include "door/state/host_paths.h"
#include "tests/support/fixture_unwritable.h"
#include "tests/support/fixtures.h"

namespace {

// Runs the body with RA set (or unset) and the working directory changed,
// restoring both afterwards.
class HostFiles : public ::testing::Test {
protected:
    // Only notes the state; the tests set RA or change directory themselves, and TearDown puts
    // both back, also after a failed ASSERT in the body.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd = buf;
        const char* ra = getenv("RA");
        // Copied at once, because a later setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (ra) oldRa = ra;
        hadRa = ra != nullptr;
    }
    void TearDown() override {
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        if (hadRa) setenv("RA", oldRa.c_str(), 1);
        else unsetenv("RA");
    }
    std::string oldCwd, oldRa;
    // Tells an unset RA from one set to an empty text; oldRa is empty in both cases.
    bool hadRa = false;
};

TEST_F(HostFiles, ConfigPathIsBuiltFromRa) {
    // A separator is added only where RA does not end in one, and a backslash counts as one like a
    // slash. An empty RA and, below, an unset one give a path in the root.
    struct { const char* ra; const char* path; } cases[] = {
        {"/bbs", "/bbs/Config.Ra"},
        {"/bbs/", "/bbs/Config.Ra"},
        {"", "/Config.Ra"},
        {"C:\\RA\\", "C:\\RA\\Config.Ra"},
        {"rel", "rel/Config.Ra"},
    };
    for (auto c : cases) {
        setenv("RA", c.ra, 1);
        EXPECT_EQ(ConfigRaPath(), c.path) << c.ra;
    }
    unsetenv("RA");
    EXPECT_EQ(ConfigRaPath(), "/Config.Ra");
}

TEST_F(HostFiles, ConfigGivesTheSystemPathAsStored) {
    Fixtures::TempFolder dir;
    setenv("RA", dir.dir.c_str(), 1);
    std::string path = "old";
    // With no file there, the call must leave the caller's path alone, hence the old value set
    // before it.
    EXPECT_FALSE(ReadConfig(path));
    EXPECT_EQ(path, "old");

    Fixtures::WriteConfigRa(dir.Path("CONFIG.RA"), {.systemPath = "/srv/bbs/", .filler = 0xAA});
    ASSERT_TRUE(ReadConfig(path));
    EXPECT_EQ(path, "/srv/bbs/");
    // The exact spelling wins over a case variant.
    Fixtures::WriteConfigRa(dir.Path("Config.Ra"), {.systemPath = "C:\\RA\\"});
    ASSERT_TRUE(ReadConfig(path));
    EXPECT_EQ(path, "C:\\RA\\");
}

TEST_F(HostFiles, ConfigTakesTheWholeTextWhateverItsLength) {
    Fixtures::TempFolder dir;
    setenv("RA", dir.dir.c_str(), 1);
    // The text is only three characters, but the length byte says 255, so 255 characters are
    // expected: the stored length counts, and it must not be cut or read as a signed -1.
    Fixtures::WriteConfigRa(dir.Path("Config.Ra"),
                            {.systemPath = "/x/", .filler = 'z', .lengthByte = 255});
    std::string path;
    ASSERT_TRUE(ReadConfig(path));
    EXPECT_EQ(path.size(), 255u);
    EXPECT_EQ(path.substr(0, 3), "/x/");
}

TEST_F(HostFiles, ExitInfoIsReadFromTheCurrentDirectoryOnly) {
    Fixtures::TempFolder dir;
    ASSERT_EQ(chdir(dir.dir.c_str()), 0);
    ExitInfoRecord info;
    EXPECT_FALSE(ReadExitInfo(info));
    Fixtures::WriteExitInfo(dir.Path("EXITINFO.BBS"), {.firstWord = 3, .callerSecurity = 250});
    ASSERT_TRUE(ReadExitInfo(info));
    EXPECT_EQ(info.FirstWord, 3);
    EXPECT_EQ(info.CallerSecurity, 250);
}

TEST_F(HostFiles, ReadOnlyExitInfoCountsAsMissing) {
    Fixtures::TempFolder dir;
    ASSERT_EQ(chdir(dir.dir.c_str()), 0);
    Fixtures::WriteExitInfo(dir.Path("ExitInfo.Bbs"), {});
    if (!Fixtures::MakeUnwritable(dir.Path("ExitInfo.Bbs")))
        GTEST_SKIP() << "no way to make a file unwritable here";
    ExitInfoRecord info;
    EXPECT_FALSE(ReadExitInfo(info));
    Fixtures::MakeWritable(dir.Path("ExitInfo.Bbs"));
}

// Only the permission bits say read-only here: a door run by root opens
// the file for writing all the same, and must still count it as missing.
TEST_F(HostFiles, AnExitInfoWithoutWritePermissionCountsAsMissingForRootToo) {
    Fixtures::TempFolder dir;
    ASSERT_EQ(chdir(dir.dir.c_str()), 0);
    Fixtures::WriteExitInfo(dir.Path("ExitInfo.Bbs"), {.firstWord = 1, .callerSecurity = 9});
    // Any write bit is enough, whoever it belongs to: 0464 and 0446 lack the owner's but have the
    // group's or the others'. Run as root, the last three modes are found; without root none of
    // the five gives the owner both read and write, so all five expect false.
    struct { mode_t mode; bool found; } cases[] = {{0444, false}, {0400, false}, {0200, true},
                                                  {0464, true}, {0446, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(dir.Path("ExitInfo.Bbs").c_str(), c.mode), 0);
        ExitInfoRecord info;
        // Without root, a file the owner may not read and write does not
        // even open: missing too.
        const bool opens = geteuid() == 0 || (c.mode & 0600) == 0600;
        EXPECT_EQ(ReadExitInfo(info), c.found && opens);
    }
}

TEST_F(HostFiles, AShortExitInfoIsReadPastTheEnd) {
    Fixtures::TempFolder dir;
    ASSERT_EQ(chdir(dir.dir.c_str()), 0);
    Fixtures::WriteExitInfo(dir.Path("ExitInfo.Bbs"), {.size = 300});
    ExitInfoRecord info;
    // The exit is expected in a child process that EXPECT_EXIT starts, so the test program itself
    // goes on.
    EXPECT_EXIT(ReadExitInfo(info), ::testing::ExitedWithCode(100), "");
}

TEST_F(HostFiles, ADirectoryIsNoConfig) {
    Fixtures::TempFolder dir;
    setenv("RA", dir.dir.c_str(), 1);
    // On POSIX systems a directory can be opened for reading, so a successful open alone would not
    // prove that there is a file to read.
    ASSERT_EQ(mkdir(dir.Path("Config.Ra").c_str(), 0755), 0);
    std::string path;
    EXPECT_FALSE(ReadConfig(path));
}

}  // namespace
