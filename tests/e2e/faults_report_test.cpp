// Report.txt that cannot be written: a full disk (a file-size limit on the
// door), a directory in its place, a file the door may not replace; and a
// link named Report.txt, which is replaced and never written through. The
// report is the one file the door writes without checks of its own: each
// failing case ends at once with the run-time I/O error report and its
// number as exit code, Users.Bbs exactly as the report's write-back left it
// (the record on the form with its edit), the previous report whole, no
// half-written report left beside it, and the console as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/faults_session.h"
#include "tests/support/fixture_unwritable.h"

namespace {

// Report items that give lines: every user, every text column. Its report
// is some 500 bytes.
const char kLongReport[] = "rs0\r>qbhlpn*q";

// Users.Bbs of three records is written at offsets below 316 only (records
// 0 and 1), so a limit a little above that stops the report alone.
constexpr unsigned long kFullAt = 320;

// Names in the folder other than those of the BBS and of Report.txt: what a
// report left behind.
std::vector<std::string> LeftOver(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "Users.Bbs" && n != "Config.Ra" &&
            n != "ExitInfo.Bbs" && n != "Report.txt")
            names.push_back(n);
    }
    closedir(d);
    return names;
}

struct ReportCase {
    const char* what;
    std::function<bool(const std::string& path)> make;
    unsigned long fileSizeLimit;
    std::vector<const char*> keys;
    int code;
    const char* message;
};

TEST(ReportFaults, AReportThatCannotBeWrittenEndsTheDoorAndKeepsUsersBbs) {
    const char kOld[] = "an old report";
    const ReportCase cases[] = {
        {"a full disk, over an old report",
         [&](const std::string& p) {
             Fixtures::WriteFileBytes(p, kOld);
             return true;
         },
         kFullAt,
         {kLongReport}, 101, "Runtime error 101: write of"},
        {"a directory", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, 0,
         {"rqq", kLongReport}, 5, "Runtime error 5"},
        {"a read-only file",
         [&](const std::string& p) {
             Fixtures::WriteFileBytes(p, kOld);
             return chmod(p.c_str(), 0444) == 0;
         },
         0, {"rqq", kLongReport}, 5, "Runtime error 5"},
        {"a file that may not be replaced",
         [&](const std::string& p) {
             Fixtures::WriteFileBytes(p, kOld);
             return Fixtures::MakeUnwritable(p);
         },
         0, {"rqq", kLongReport}, 5, "Runtime error 5"},
    };
    for (const ReportCase& c : cases) {
        for (const char* keys : c.keys) {
            SCOPED_TRACE(std::string(c.what) + ", keys " + keys);
            FaultsE2e::Bbs bbs;
            const std::string report = bbs.folder.Path("Report.txt");
            ASSERT_TRUE(c.make(report));
            struct stat before;
            const bool hadFile = stat(report.c_str(), &before) == 0 && S_ISREG(before.st_mode);
            E2e::Session s;
            ASSERT_TRUE(DoorE2e::StartRemote(
                s, bbs.folder, {.args = {"1"}, .program = bbs.door, .fileSizeLimit = c.fileSizeLimit}));
            ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
            E2e::RunScript(s, "line " + FaultsE2e::Quoted(keys) + "\nexpect exit " + std::to_string(c.code) +
                                  "\nexpect local \"" + c.message + "\"\nexpect settings restored\n");
            EXPECT_EQ(s.process.termSignal, 0);
            EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(true));
            if (hadFile) {
                EXPECT_EQ(Fixtures::ReadFileBytes(report), kOld);
            }
            EXPECT_EQ(LeftOver(bbs.folder.Dir()), std::vector<std::string>{});
            Fixtures::MakeWritable(report);
            rmdir(report.c_str());
        }
    }
}

// A link named Report.txt is replaced by the report, whatever it points at:
// Users.Bbs itself, or a file elsewhere. The file it pointed at keeps every
// byte, and the run ends as any report does.
TEST(ReportFaults, ALinkNamedReportTxtIsReplacedNeverFollowed) {
    struct LinkCase {
        const char* what;
        bool toUsers;
    } cases[] = {{"a link to Users.Bbs", true}, {"a link to a file elsewhere", false}};
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        FaultsE2e::Bbs bbs;
        Fixtures::TempFolder elsewhere;
        const std::string victim = elsewhere.Path("precious");
        Fixtures::WriteFileBytes(victim, "keep me");
        const std::string report = bbs.folder.Path("Report.txt");
        ASSERT_EQ(symlink(c.toUsers ? "Users.Bbs" : victim.c_str(), report.c_str()), 0);
        E2e::Session s;
        ASSERT_TRUE(FaultsE2e::Start(s, bbs));
        ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
        E2e::RunScript(s, "line " + FaultsE2e::Quoted(kLongReport) + R"(
            expect screen line 1 22 "3 users written to REPORT.TXT."
            line "q"
            expect exit 0
        )");
        EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(true));
        EXPECT_EQ(Fixtures::ReadFileBytes(victim), "keep me");
        struct stat st;
        ASSERT_EQ(lstat(report.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "Report.txt is still a link";
        EXPECT_EQ(Fixtures::ReadFileBytes(report).rfind("Search items:\r\n", 0), 0u);
        EXPECT_EQ(LeftOver(bbs.folder.Dir()), std::vector<std::string>{});
    }
}

// A report a sysop keeps private stays private: the new one takes the old
// one's permissions.
TEST(ReportFaults, TheNewReportKeepsTheOldOnesPermissions) {
    FaultsE2e::Bbs bbs;
    const std::string report = bbs.folder.Path("Report.txt");
    Fixtures::WriteFileBytes(report, "an old report");
    ASSERT_EQ(chmod(report.c_str(), 0600), 0);
    E2e::Session s;
    ASSERT_TRUE(FaultsE2e::Start(s, bbs));
    E2e::RunScript(s, R"(
        expect line $prompt
        line "rqq"
        expect screen line 1 22 "0 users written to REPORT.TXT."
        line "q"
        expect exit 0
    )");
    struct stat st;
    ASSERT_EQ(stat(report.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Fixtures::ReadFileBytes(report).rfind("Search items:\r\n", 0), 0u);
}

}  // namespace
