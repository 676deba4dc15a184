// "R" through the real door: Report.txt byte for byte against a text built
// here from the report's labels and columns, the empty report, the current
// user last and once, a wide negative Elapsed, the count on row 22, an
// older report replaced, and a Report.txt that cannot be written ending
// the run with its I/O error and Users.Bbs intact.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const std::string kCrLf = "\r\n";

std::string Cols(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// ADAMS SAM is the user on the form at the start; BOB fails the date, ZED
// the switch, and HIGH SAM, above the caller, would match everything.
BbsFolder Users() {
    return BbsFolder({.users = {
        MakeUser({.name = "ADAMS SAM", .location = "Boston", .lastDate = "01-15-90",
                  .attribute = kAnsiCapable, .flags = {1, 0x81, 0, 0}, .security = 10,
                  .timesCalled = 5, .elapsed = 30}),
        MakeUser({.name = "BOB", .lastDate = "12-31-89", .flags = {1, 0, 0, 0}, .security = 20}),
        MakeUser({.name = "HIGH SAM", .lastDate = "01-01-95", .flags = {1, 0, 0, 0},
                  .security = 101}),
        MakeUser({.name = "SAMUEL", .location = "A Very Long Location Name",
                  .lastDate = "06-01-95", .flags = {3, 2, 0, 0}, .security = 30,
                  .timesCalled = 65535, .elapsed = -12345}),
        MakeUser({.name = "SMITH SAM", .lastDate = "01-01-00", .attribute = 0xFF & ~64,
                  .flags = {1, 0, 0, 0}, .security = 100, .elapsed = -1}),
        MakeUser({.name = "ZED", .lastDate = "01-01-91", .attribute = 64, .flags = {1, 0, 0, 0},
                  .security = 40}),
    },
                      .exitInfo = DoorE2e::RemoteCaller(100)});
}

// Search items: Security > 5, last call after 12-31-89, flag A1 set, the
// full-screen editor off, and an empty name text. Columns: S, E, L, 3, flag
// set B, the date, N (no column of its own) and A.
const char* kReportKeys = R"(
        line "r"
        line "s" "5\r" ">"
        line "*" "2" "12-31-89"
        line "f" "a" "x\r" "a"
        line "6" "2"
        line "n" "\r"
        line "q"
        wait screen line 28 20 "ReportItem  1: "
        line "s" "e" "l" "3" "f" "b" "*" "n"
        wait screen line 28 20 "ReportItem  8: "
        line "a"
        wait screen line 28 20 "ReportItem  9: "
        line "q"
)";

std::string ExpectedReport() {
    std::string heading = Cols("Name", 36) + "Sec   " + "Elpsd " + Cols("Location", 26) + "Ansi " +
                          "Flag B   " + "Date     " + "Calls ";
    return "Search items:" + kCrLf +
           "Sececurity: >5" + kCrLf +
           "Date: after   12-31-89" + kCrLf +
           "Flag A X-------" + kCrLf +
           "FullScreen Editor: OFF" + kCrLf +
           "Name: " + kCrLf +
           kCrLf +
           heading + kCrLf +
           // The pass starts after the current user and ends with it.
           Cols("SAMUEL", 36) + "   30 " + "-12345 " + "A Very Long Location Name " + "OFF  " +
               "-X------ " + "06-01-95 " + "65535 " + kCrLf +
           Cols("SMITH SAM", 36) + "  100 " + "   -1 " + Cols("", 26) + " ON  " + "-------- " +
               "01-01-00 " + "    0 " + kCrLf +
           Cols("ADAMS SAM", 36) + "   10 " + "   30 " + Cols("Boston", 26) + " ON  " +
               "X------X " + "01-15-90 " + "    5 " + kCrLf +
           "3 users written to REPORT.TXT.";
}

TEST(DoorReport, TheFileByteForByte) {
    BbsFolder bbs = Users();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(RunScript(s, std::string("wait line $prompt\n") + kReportKeys + R"(
        wait screen line 1 22 "3 users written to REPORT.TXT."
        wait screen local 1 22 "3 users written to REPORT.TXT."
        wait screen line 28 20 "Command?" 43*" "
        # The form keeps the user it showed.
        expect screen line 9 5 "ADAMS SAM "
        expect screen line 61 18 "    0"
        expect users unchanged
    )"));
    EXPECT_EQ(Fixtures::ReadFileBytes(bbs.Path("Report.txt")), ExpectedReport());
    RunScript(s, R"(
        line ">"
        wait screen line 9 5 "BOB "
        line "q"
        expect exit 0
    )");
    EXPECT_EQ(s.process.lineBytes.find("HIGH"), std::string::npos);
}

TEST(DoorReport, AnEmptyReportReplacesTheOldOne) {
    BbsFolder bbs = Users();
    Fixtures::WriteFileBytes(bbs.Path("Report.txt"), std::string(5000, 'x'));
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(RunScript(s, R"(
        wait line $prompt
        line "r"
        wait screen line 28 20 "SearchItem  1: "
        line "q"
        wait screen line 28 20 "ReportItem  1: "
        line "q"
        wait screen line 1 22 "0 users written to REPORT.TXT."
        wait screen local 1 22 "0 users written to REPORT.TXT."
    )"));
    EXPECT_EQ(Fixtures::ReadFileBytes(bbs.Path("Report.txt")),
              "Search items:\r\n\r\n" + Cols("Name", 36) + "\r\n0 users written to REPORT.TXT.");
}

// The new report is written under a name of its own first. A file already
// there under that name (one left by a door that had the same process
// number, or a hard link to a file of the sysop's planted there) is neither
// reused nor written through: Report.txt holds the report and only it, the
// other file is untouched.
TEST(DoorReport, AFileUnderTheNewReportsNameIsNeitherReusedNorWrittenThrough) {
    const std::string kEmptyReport = "Search items:\r\n\r\n" + Cols("Name", 36) + "\r\n0 users written to REPORT.TXT.";
    for (bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "a hard link to another file" : "a stale file");
        BbsFolder bbs = Users();
        Fixtures::WriteFileBytes(bbs.Path("Report.txt"), "the old report");
        const std::string other = bbs.Path("kept.txt");
        Fixtures::WriteFileBytes(other, std::string(5000, 'k'));
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        const std::string planted = bbs.Path(".Report.txt." + std::to_string(s.process.pid) + ".0");
        if (hardLink) {
            ASSERT_EQ(::link(other.c_str(), planted.c_str()), 0);
        } else {
            Fixtures::WriteFileBytes(planted, std::string(5000, 's'));
        }
        ASSERT_TRUE(RunScript(s, R"(
            wait line $prompt
            line "r"
            wait screen line 28 20 "SearchItem  1: "
            line "q"
            wait screen line 28 20 "ReportItem  1: "
            line "q"
            wait screen line 1 22 "0 users written to REPORT.TXT."
            line "q"
            expect exit 0
        )"));
        EXPECT_EQ(Fixtures::ReadFileBytes(bbs.Path("Report.txt")), kEmptyReport);
        EXPECT_EQ(Fixtures::ReadFileBytes(other), std::string(5000, 'k'));
        if (!hardLink) {
            EXPECT_TRUE(Fixtures::FileExists(planted)) << "the stale file was taken for the report";
            if (Fixtures::FileExists(planted)) {
                EXPECT_EQ(Fixtures::ReadFileBytes(planted), std::string(5000, 's'));
            }
        }
    }
}

// The caller is the only match: written once, as the last and only line.
TEST(DoorReport, TheCurrentUserOnceAndLast) {
    BbsFolder bbs = Users();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(RunScript(s, R"(
        wait line $prompt
        line ">" ">"
        wait screen line 9 5 "SAMUEL"
        line "r" "e" "0\r" "<" "q" "e" "q"
        wait screen line 1 22 "2 users written to REPORT.TXT."
        expect screen line 9 5 "SAMUEL"
    )"));
    EXPECT_EQ(Fixtures::ReadFileBytes(bbs.Path("Report.txt")),
              "Search items:\r\nElapsed: <0\r\n\r\n" + Cols("Name", 36) + "Elpsd \r\n" +
                  Cols("SMITH SAM", 36) + "   -1 \r\n" + Cols("SAMUEL", 36) + "-12345 \r\n" +
                  "2 users written to REPORT.TXT.");
}

// Report.txt a folder, or a full disk (a file-size limit just above the
// write-back of record 0): the run ends with the run-time I/O error, and
// the records are as they were.
TEST(DoorReport, AnUnwritableReportEndsWithItsIoError) {
    struct Case {
        const char* what;
        bool directory;
        unsigned long fileSizeLimit;
        int code;
    } cases[] = {{"a folder named Report.txt", true, 0, 5}, {"a full disk", false, 160, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs = Users();
        if (c.directory) {
            ASSERT_EQ(::mkdir(bbs.Path("Report.txt").c_str(), 0755), 0);
        }
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .fileSizeLimit = c.fileSizeLimit}));
        RunScript(s, std::string("wait line $prompt\n") + kReportKeys + R"(
            expect exit )" + std::to_string(c.code) + R"(
            expect local "Runtime error )" + std::to_string(c.code) + R"("
            expect users unchanged
            expect settings restored
        )");
    }
}

}  // namespace
