// The pass of the report over a Users.Bbs built by the test: every user the
// caller may see tested once and written at most once, the current user
// last, and one round only, also when the user on the form was raised above
// the caller's level. The door writes Report.txt in its working directory,
// so each test runs in its BBS folder.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/control/commands.h"
#include "door/control/write_back_report.h"
#include "door/search/matching.h"
#include "door/search/report.h"
#include "door/search/scan.h"
#include "door/userfile/user_file.h"
#include "door/userfile/write_back.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

std::vector<UserRecord> Users() {
    return {MakeUser({.name = "ANN", .security = 10}), MakeUser({.name = "HIGH", .security = 101}),
            MakeUser({.name = "BEN", .security = 20}), MakeUser({.name = "CAL", .security = 30})};
}

// Every user matches the empty name text; no columns.
const std::string kEveryUser = "N\rQQ";

std::string Line(const std::string& name) { return name + std::string(36 - name.size(), ' ') + "\r\n"; }

class ReportPass : public Base {
protected:
    BbsFolder bbs{{.users = Users()}};
    std::string before;
    void SetUp() override {
        Base::SetUp();
        Use(bbs);
        Door.CallerSecurity = 100;
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        before = cwd;
        ASSERT_EQ(::chdir(bbs.Dir().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(before.c_str()), 0); }
    void Start(std::int32_t n) {
        Door.CurrentRecordNumber = n;
        ReadUser(Door.CurrentUser, Door.CurrentRecordNumber);
        Fake::ClearOutput();
    }
    std::string Lines() const {
        std::string text = Fixtures::ReadFileBytes(bbs.Path("Report.txt"));
        const std::string heading = "Name" + std::string(32, ' ') + "\r\n";
        std::size_t from = text.find(heading);
        std::size_t to = text.rfind("\r\n");
        if (from == std::string::npos || to == std::string::npos) return "?";
        from += heading.size();
        return to + 2 > from ? text.substr(from, to + 2 - from) : "";
    }
};

TEST_F(ReportPass, EveryPermittedUserOnceTheCurrentLast) {
    for (std::int32_t start : {0, 2, 3}) {
        SCOPED_TRACE(start);
        Start(start);
        Fake::TypeLine(kEveryUser);
        DispatchCommand('R');
        const std::string all[] = {Line("ANN"), Line("BEN"), Line("CAL")};
        const int first = start == 0 ? 1 : start == 2 ? 2 : 0;   // the one after the start
        EXPECT_EQ(Lines(), all[first] + all[(first + 1) % 3] + all[(first + 2) % 3]);
        EXPECT_EQ(Door.CurrentRecordNumber, start);
        EXPECT_EQ(Door.CurrentUser.Name.View(), bbs.Users()[start].Name.View());
        EXPECT_NE(Fake::LineOutput().find(Goto(1, 22) + "3 users written to REPORT.TXT."),
                  std::string::npos);
    }
}

TEST_F(ReportPass, AStartAboveTheCallerEndsAfterOneRound) {
    Start(2);
    Door.CurrentUser.Security.Set(1000);   // as a macro may leave it
    Fake::TypeLine(kEveryUser);
    DispatchCommand('R');
    EXPECT_EQ(Lines(), Line("CAL") + Line("ANN"));
    EXPECT_EQ(Door.CurrentRecordNumber, 2);
    EXPECT_EQ(Door.CurrentUser.Security.Get(), 1000);
    EXPECT_EQ(bbs.Users()[2].Security.Get(), 1000);

    // And with no other user permitted either: nothing written, no spin.
    BbsFolder lone({.users = {MakeUser({.name = "LONE", .security = 5000})}});
    Use(lone);
    ASSERT_EQ(::chdir(lone.Dir().c_str()), 0);
    Start(0);
    Fake::TypeLine(kEveryUser);
    DispatchCommand('R');
    EXPECT_EQ(Fixtures::ReadFileBytes(lone.Path("Report.txt")),
              "Search items:\r\nName: \r\n\r\nName" + std::string(32, ' ') +
                  "\r\n0 users written to REPORT.TXT.");
    EXPECT_EQ(Door.CurrentUser.Name.View(), "LONE");
    ASSERT_EQ(::chdir(bbs.Dir().c_str()), 0);
}

TEST_F(ReportPass, TheReportKeepsTheSearchItems) {
    SearchCriteria = CriteriaList{};
    SearchCriteria.Count = 1;
    SearchCriteria.Items[0] = {'N', "BEN", 0};
    Start(0);
    Fake::TypeLine(kEveryUser);
    DispatchCommand('R');
    EXPECT_EQ(SearchCriteria.Count, 1);
    EXPECT_EQ(SearchCriteria.Items[0].Value, "BEN");
}

// A sysop used to DOS names has one report file, whatever its letter case.
TEST_F(ReportPass, AnOlderReportInAnotherCaseIsReplaced) {
    Fixtures::WriteFileBytes(bbs.Path("REPORT.TXT"), "old report");
    Start(0);
    Fake::TypeLine("QQ");
    DispatchCommand('R');
    EXPECT_FALSE(Fixtures::FileExists(bbs.Path("Report.txt")));
    EXPECT_EQ(Fixtures::ReadFileBytes(bbs.Path("REPORT.TXT")),
              "Search items:\r\n\r\nName" + std::string(32, ' ') + "\r\n0 users written to REPORT.TXT.");
}

// A report many times larger than the stream's buffer arrives whole and in
// order, byte for byte across every write: 20,000 distinct lines of 50
// bytes are about fifteen of its 64 KiB pieces, and no piece boundary falls
// between two lines.
TEST_F(ReportPass, AManyUserReportIsComplete) {
    constexpr int kUsers = 20000;
    std::vector<UserRecord> many;
    for (int i = 0; i < kUsers; ++i)
        many.push_back(MakeUser({.name = "USER " + std::to_string(i),
                                 .security = static_cast<std::uint16_t>(i % 100),
                                 .timesCalled = static_cast<std::uint16_t>(i)}));
    BbsFolder big({.users = many});
    Use(big);
    ASSERT_EQ(::chdir(big.Dir().c_str()), 0);
    Start(0);
    Fake::TypeLine("N\rQSAQ");
    DispatchCommand('R');
    auto right = [](int value) {
        const std::string digits = std::to_string(value);
        return std::string(5 - digits.size(), ' ') + digits + " ";
    };
    std::string expected = "Search items:\r\nName: \r\n\r\n" + Line("Name").substr(0, 36) + "Sec   Calls \r\n";
    // From record 1 on, the starting record 0 last.
    for (int k = 1; k <= kUsers; ++k) {
        const int i = k % kUsers;
        expected += Line("USER " + std::to_string(i)).substr(0, 36) + right(i % 100) + right(i) + "\r\n";
    }
    expected += std::to_string(kUsers) + " users written to REPORT.TXT.";
    const std::string text = Fixtures::ReadFileBytes(big.Path("Report.txt"));
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected) << "the report differs from byte " << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first - text.begin();
    ASSERT_EQ(::chdir(bbs.Dir().c_str()), 0);
}

// The largest file the door handles, every user matching: the count says
// 65536, where a 16-bit count would have said 0.
TEST_F(ReportPass, AFullFileOfMatchesIsCountedWhole) {
    std::vector<UserRecord> all(65536, MakeUser({.name = "SAME", .security = 1}));
    BbsFolder big({.users = all});
    Use(big);
    ASSERT_EQ(::chdir(big.Dir().c_str()), 0);
    Start(0);
    Fake::TypeLine("N\rQQ");
    DispatchCommand('R');
    const std::string text = Fixtures::ReadFileBytes(big.Path("Report.txt"));
    const std::string count = "65536 users written to REPORT.TXT.";
    ASSERT_GE(text.size(), count.size());
    EXPECT_EQ(text.substr(text.size() - count.size()), count);
    EXPECT_NE(Fake::LineOutput().find(count), std::string::npos);
    ASSERT_EQ(::chdir(bbs.Dir().c_str()), 0);
}

// A pass that finds nothing while the BBS appends a user meanwhile ends a
// step short of its start: the form gets its starting user back, bytes and
// number together, so the next write-back lands on that user and on no other.
TEST_F(ReportPass, APassOverAFileThatGrewEndsBackOnItsStartingUser) {
    // From ANN the round would end on CAL; with NEW appended it ends on NEW.
    Start(0);
    bool appended = false;
    const bool found = ScanOnePass([&](const UserRecord&, std::int32_t) {
        if (!appended) {
            std::vector<UserRecord> users = Users();
            users.push_back(MakeUser({.name = "NEW", .security = 10}));
            Fixtures::WriteUsersBbs(bbs.UsersPath(), users);
            appended = true;
        }
        return false;
    });
    EXPECT_FALSE(found);
    EXPECT_EQ(Door.CurrentRecordNumber, 0);
    EXPECT_EQ(Door.CurrentUser.Name.View(), "ANN");
    EXPECT_EQ(Door.LastUserNumber, 4);
    Door.CurrentUser.Location.Assign("EDITED");
    ASSERT_TRUE(WriteBackForCommand());
    const std::vector<UserRecord> after = bbs.Users();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].Location.View(), "EDITED");
    EXPECT_EQ(Fixtures::RecordBytes(after[4]), Fixtures::RecordBytes(MakeUser({.name = "NEW", .security = 10})));
}

}  // namespace
