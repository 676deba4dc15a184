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
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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
            // The report stands on a line of its own, not after the echoed key.
            const std::size_t at = s.process.localBytes.find("Runtime error");
            ASSERT_NE(at, std::string::npos);
            ASSERT_GT(at, 0u);
            EXPECT_EQ(s.process.localBytes[at - 1], '\n')
                << s.process.localBytes.substr(at < 40 ? 0 : at - 40, 80);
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

// Report keys: every user with security above 0, then the columns. One
// without a password, one with the Password column, one that searches for
// a password (its echo line holds the text searched for).
const char kPlainReport[] = "rs0\r>qslq";
const char kPasswordColumn[] = "rs0\r>qslpq";
const char kPasswordSearch[] = "rpSECRET\rqsq";

// The report's permissions and owner: a report that holds passwords is the
// door user's alone whatever it replaces, whoever owned the old one; any
// other takes the mode (and, where the door may give it, the owner) of the
// report it replaces, or 0644 less the umask when it is the first.
constexpr uid_t kOtherUser = 4242;
constexpr uid_t kDoorUser = static_cast<uid_t>(-1);  // whoever runs the door

TEST(ReportFaults, TheReportsPermissions) {
    const struct {
        const char* what;
        int oldMode;   // -1: no Report.txt before
        int umask;
        const char* keys;
        mode_t mode;
        uid_t oldOwner = kDoorUser;  // the old report's, in a folder open to all when another's
        uid_t owner = kDoorUser;
    } cases[] = {
        {"the first, umask 022", -1, 022, kPlainReport, 0644},
        {"the first, umask 027", -1, 027, kPlainReport, 0640},
        {"the first, umask 077", -1, 077, kPlainReport, 0600},
        {"the first, umask 000", -1, 000, kPlainReport, 0644},
        {"over one of 0640", 0640, 022, kPlainReport, 0640},
        {"over one of 0600", 0600, 022, kPlainReport, 0600},
        {"over one of 0666, umask 077", 0666, 077, kPlainReport, 0666},
        {"the first with passwords, umask 000", -1, 000, kPasswordColumn, 0600},
        {"the first with passwords, umask 022", -1, 022, kPasswordColumn, 0600},
        {"with passwords over one of 0644", 0644, 022, kPasswordColumn, 0600},
        {"with passwords over one of 0666", 0666, 000, kPasswordColumn, 0600},
        {"searching for a password over one of 0644", 0644, 022, kPasswordSearch, 0600},
        {"with passwords over another user's of 0600", 0600, 022, kPasswordColumn, 0600, kOtherUser, kDoorUser},
        {"with passwords over another user's of 0644", 0644, 022, kPasswordColumn, 0600, kOtherUser, kDoorUser},
        {"without passwords over another user's of 0600: his still", 0600, 022, kPlainReport, 0600, kOtherUser,
         kOtherUser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root gives a file to another user, in the test and the door.
        if (c.oldOwner != kDoorUser && geteuid() != 0) continue;
        FaultsE2e::Bbs bbs;
        const std::string report = bbs.folder.Path("Report.txt");
        if (c.oldMode >= 0) {
            Fixtures::WriteFileBytes(report, "an old report");
            ASSERT_EQ(chmod(report.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        if (c.oldOwner != kDoorUser) {
            ASSERT_EQ(chown(report.c_str(), c.oldOwner, c.oldOwner), 0);
            ASSERT_EQ(chmod(bbs.folder.Dir().c_str(), 0777), 0);
        }
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs.folder, {.args = {"1"}, .program = bbs.door, .umask = c.umask}));
        E2e::RunScript(s, "expect line $prompt\nline " + FaultsE2e::Quoted(c.keys) +
                              "\nwait line \" users written to REPORT.TXT.\"\nline \"q\"\n"
                              "expect exit 0\nexpect users unchanged\n");
        struct stat st;
        ASSERT_EQ(stat(report.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, c.owner == kDoorUser ? geteuid() : c.owner);
        EXPECT_EQ(Fixtures::ReadFileBytes(report).rfind("Search items:\r\n", 0), 0u);
        EXPECT_EQ(LeftOver(bbs.folder.Dir()), std::vector<std::string>{});
    }
}

// While a report with passwords is being written, its new file is the
// owner's alone from the first moment on: the door is stopped as soon as
// the file appears, and every look at it until it takes its name finds
// mode 0600, even with a umask of 000 and an old report open to all. A
// door that is quicker than the look is tried again, a few times at most.
TEST(ReportFaults, AReportWithPasswordsIsNeverOpenToOthersWhileWritten) {
    std::vector<UserRecord> users;
    for (int i = 0; i < 30000; ++i)
        users.push_back(Fixtures::MakeUser({.name = "USER " + std::to_string(i), .password = "PW" + std::to_string(i),
                                            .security = 10}));
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string report = bbs.Path("Report.txt");
    bool looked = false;
    for (int attempt = 0; attempt < 5 && !looked; ++attempt) {
        SCOPED_TRACE(attempt);
        Fixtures::WriteFileBytes(report, "an old report");
        ASSERT_EQ(chmod(report.c_str(), 0666), 0);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, bbs.Dir().c_str(), IN_CREATE), 0);
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .umask = 0}));
        ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nline " + FaultsE2e::Quoted(kPasswordColumn) + "\n"));
        // Waited for on the watch alone, so that the door is stopped within
        // moments of the file's creation, long before it has written its
        // thousands of lines.
        std::string created;
        pollfd ready{watch, POLLIN, 0};
        while (created.empty() && poll(&ready, 1, 10000) > 0) {
            alignas(inotify_event) char events[4096];
            const ssize_t n = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len > 0 && std::string(e->name).rfind(".Report.txt.", 0) == 0) created = e->name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        if (!created.empty()) E2e::PtySignal(s.process, SIGSTOP);
        close(watch);
        ASSERT_FALSE(created.empty()) << "no new report file appeared";
        const std::string path = bbs.Path(created);
        std::vector<mode_t> seen;
        struct stat st;
        if (stat(path.c_str(), &st) == 0) seen.push_back(st.st_mode & 07777);
        E2e::PtySignal(s.process, SIGCONT);
        while (stat(path.c_str(), &st) == 0) seen.push_back(st.st_mode & 07777);
        looked = !seen.empty();
        for (mode_t mode : seen) EXPECT_EQ(mode, 0600u) << std::oct << mode;
        E2e::RunScript(s, "wait screen line 1 22 \"30000 users written to REPORT.TXT.\"\nline \"q\"\nexpect exit 0\n"
                          "expect users unchanged\n");
        ASSERT_EQ(stat(report.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(looked) << "the new file was in place every time before it could be looked at";
}

}  // namespace
