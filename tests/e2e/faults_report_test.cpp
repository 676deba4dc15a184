// Report.txt that cannot be written: a full disk (a link to /dev/full), a
// directory in its place, a file the door may not replace. The report is
// the one file the door writes without checks of its own: each case ends at
// once with the run-time I/O error report and its number as exit code,
// Users.Bbs exactly as the report's write-back left it (the record on the
// form with its edit), the console as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/e2e/faults_session.h"
#include "tests/support/fixture_unwritable.h"

namespace {

struct ReportCase {
    const char* what;
    std::function<bool(const std::string& path)> make;
    int code;
    const char* message;
};

TEST(ReportFaults, AReportThatCannotBeWrittenEndsTheDoorAndKeepsUsersBbs) {
    const ReportCase cases[] = {
        {"a full disk", [](const std::string& p) { return symlink("/dev/full", p.c_str()) == 0; }, 101,
         "Runtime error 101"},
        {"a directory", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, 5,
         "Runtime error 5"},
        {"a file that may not be replaced",
         [](const std::string& p) {
             Fixtures::WriteFileBytes(p, "an old report");
             return Fixtures::MakeUnwritable(p);
         },
         5, "Runtime error 5"},
    };
    // Report items that give lines: every user, every text column.
    const char* kKeys[] = {"rqq", "rs0\r>qbhlpn*q"};
    for (const ReportCase& c : cases) {
        for (const char* keys : kKeys) {
            SCOPED_TRACE(std::string(c.what) + ", keys " + keys);
            FaultsE2e::Bbs bbs;
            const std::string report = bbs.folder.Path("Report.txt");
            ASSERT_TRUE(c.make(report));
            E2e::Session s;
            ASSERT_TRUE(FaultsE2e::Start(s, bbs));
            ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
            E2e::RunScript(s, "line " + FaultsE2e::Quoted(keys) + "\nexpect exit " + std::to_string(c.code) +
                                  "\nexpect local \"" + c.message + "\"\nexpect settings restored\n");
            EXPECT_EQ(s.process.termSignal, 0);
            EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(true));
            Fixtures::MakeWritable(report);
            rmdir(report.c_str());
        }
    }
}

}  // namespace
