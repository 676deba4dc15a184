// "$" and "%" over a Users.Bbs built by the test: the next match forward with
// wrap-around, the starting user kept and written back when nothing else
// matches, users above the caller never found, and one pass at most, also
// from a starting record above the caller's level.
#include <string>
#include <vector>

#include "door/control/commands.h"
#include "door/control/write_back_report.h"
#include "door/search/matching.h"
#include "door/userfile/navigation.h"
#include "door/userfile/user_file.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const std::string kNoMatch = Goto(1, 22) + "No matching user found.";
const std::string kCommandLine = Goto(28, 20) + kText + "Command?" + std::string(43, ' ');
const std::string kClearMessage = Goto(1, 22) + "\x1b[K\r\n";

// HIGH users are above a caller of level 100.
std::vector<UserRecord> Users() {
    return {MakeUser({.name = "ADAMS SAM", .security = 10}),
            MakeUser({.name = "BOB", .security = 20}),
            MakeUser({.name = "HIGH SAM", .security = 101}),
            MakeUser({.name = "SAMUEL", .security = 30}),
            MakeUser({.name = "SMITH SAM", .security = 100}),
            MakeUser({.name = "HIGH TOO", .security = 65535})};
}

class SearchCommands : public Base {
protected:
    BbsFolder bbs{{.users = Users()}};
    void SetUp() override {
        Base::SetUp();
        Use(bbs);
        Door.CallerSecurity = 100;
        SearchCriteria = CriteriaList{};
        Start(0);
    }
    void Start(std::int32_t n) {
        Door.CurrentRecordNumber = n;
        ReadUser(Door.CurrentUser, Door.CurrentRecordNumber);
        CountUsers();
        Fake::ClearOutput();
    }
    std::string Name() const { return Door.CurrentUser.Name.Str(); }
    std::int32_t N() const { return Door.CurrentRecordNumber; }
    bool Said(const std::string& bytes) const {
        return Fake::LineOutput().find(bytes) != std::string::npos;
    }
};

TEST_F(SearchCommands, FindsTheNextMatchForward) {
    struct Case {
        const char* what;
        std::int32_t start;
        std::string keys;
        std::int32_t found;
        const char* name;
    } cases[] = {
        {"two records on", 1, "NSA\rQ", 3, "SAMUEL"},
        {"begins with S and contains SAM", 3, "NSAM\rQ", 4, "SMITH SAM"},
        {"wraps past the end", 4, "S11\r<Q", 0, "ADAMS SAM"},
        {"over the record above the caller", 1, "S20\r>Q", 3, "SAMUEL"},
        {"two items", 0, "S20\r>NS\rQ", 3, "SAMUEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fake::Reset();
        Start(c.start);
        Fake::TypeLine(c.keys);
        DispatchCommand('$');
        EXPECT_EQ(N(), c.found);
        EXPECT_EQ(Name(), c.name);
        // The found user's values are shown, the message line stays clear,
        // and the command line is back.
        EXPECT_TRUE(Said(c.name));
        EXPECT_FALSE(Said("No matching user found."));
        EXPECT_EQ(Fake::LineOutput().rfind(kCommandLine),
                  Fake::LineOutput().size() - kCommandLine.size());
    }
}

TEST_F(SearchCommands, NoMatchKeepsTheStartingUserWrittenBack) {
    Start(1);
    Door.CurrentUser.Name.Assign("BOBBY");   // an edit not yet in the file
    Fake::TypeLine("NSAMMY\rQ");
    DispatchCommand('$');
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(Name(), "BOBBY");
    EXPECT_EQ(bbs.Users()[1].Name.View(), "BOBBY");
    EXPECT_TRUE(Said(kNoMatch));
    EXPECT_EQ(Fake::LineOutput().find(kClearMessage), 0u);
    EXPECT_TRUE(Said(kNoMatch + kCommandLine));
}

TEST_F(SearchCommands, TheStartingUserIsNeverTheResult) {
    Start(3);
    Fake::TypeLine("NSAMU\rQ");   // only SAMUEL itself matches
    DispatchCommand('$');
    EXPECT_EQ(N(), 3);
    EXPECT_TRUE(Said(kNoMatch));
}

TEST_F(SearchCommands, UsersAboveTheCallerAreNeverFound) {
    Fake::TypeLine("NHIGH\rQ");
    DispatchCommand('$');
    EXPECT_EQ(N(), 0);
    EXPECT_TRUE(Said(kNoMatch));
    EXPECT_FALSE(Said("HIGH SAM"));
    EXPECT_FALSE(Said("HIGH TOO"));
    // And "%" on the same items, from each permitted user.
    for (std::int32_t start : {1, 3, 4}) {
        Start(start);
        DispatchCommand('%');
        EXPECT_EQ(N(), start);
        EXPECT_TRUE(Said(kNoMatch));
    }
}

TEST_F(SearchCommands, NoItemsMeansNoScan) {
    Start(1);
    Fake::TypeLine("Q");
    DispatchCommand('$');
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(SearchCriteria.Count, 0);
    EXPECT_TRUE(Said(kNoMatch + kCommandLine));
}

TEST_F(SearchCommands, FindNextRepeatsTheLastSearch) {
    Fake::TypeLine("NS\rQ");
    DispatchCommand('$');
    EXPECT_EQ(Name(), "SAMUEL");
    DispatchCommand('%');
    EXPECT_EQ(Name(), "SMITH SAM");
    Fake::ClearOutput();
    DispatchCommand('%');
    EXPECT_EQ(Name(), "SAMUEL");
    // "%" asks for nothing and leaves the command line alone.
    EXPECT_FALSE(Said("SearchItem"));
    EXPECT_FALSE(Said("Command?"));
    EXPECT_EQ(SearchCriteria.Count, 1);
}

TEST_F(SearchCommands, FindNextWithNoItemsStepsLikeNext) {
    for (std::int32_t start : {0, 1, 3, 4}) {
        SCOPED_TRACE(start);
        Start(start);
        DispatchCommand('%');
        const std::int32_t found = N();
        Start(start);
        NextUser(Door.CurrentUser, Door.CurrentRecordNumber, false);
        EXPECT_EQ(found, N());
    }
}

// A macro can raise the user on the form above the caller's level; the pass
// then never meets its start again and must end after one round.
TEST_F(SearchCommands, AStartAboveTheCallerEndsAfterOnePass) {
    Start(2);   // HIGH SAM, security 101
    Fake::TypeLine("NNOBODY\rQ");
    DispatchCommand('$');
    EXPECT_EQ(N(), 2);
    EXPECT_EQ(Name(), "HIGH SAM");
    EXPECT_TRUE(Said(kNoMatch));

    Start(2);
    Fake::TypeLine("NADAMS\rQ");
    DispatchCommand('$');
    EXPECT_EQ(Name(), "ADAMS SAM");

    // With no items "%" goes on to the next permitted user.
    SearchCriteria = CriteriaList{};
    Start(2);
    DispatchCommand('%');
    EXPECT_EQ(Name(), "SAMUEL");
}

TEST_F(SearchCommands, OnePermittedUserAlwaysEndsWithNoMatch) {
    BbsFolder lone({.users = {MakeUser({.name = "ALONE", .security = 5}),
                              MakeUser({.name = "HIGH", .security = 500})}});
    Use(lone);
    Start(0);
    DispatchCommand('%');
    EXPECT_EQ(N(), 0);
    EXPECT_TRUE(Said(kNoMatch));
    // Not even the raised user on the form, with none other permitted, makes
    // the pass spin or end the run.
    Door.CurrentUser.Security.Set(1000);
    Fake::TypeLine("N\rQ");
    DispatchCommand('$');
    EXPECT_EQ(N(), 0);
    EXPECT_EQ(lone.Users()[0].Security.Get(), 1000);
    EXPECT_EQ(Door.CurrentUser.Security.Get(), 1000);
    EXPECT_TRUE(Said(kNoMatch));
}

TEST_F(SearchCommands, LocalModeShowsTheOutcomeOnTheConsoleOnly) {
    Door.LocalMode = true;
    Start(1);
    Fake::TypeLocal("NZZ\rQ");
    DispatchCommand('$');
    EXPECT_EQ(Fake::LineOutput(), "");
    EXPECT_NE(Fake::LocalOutput().find("\x1b[22;1HNo matching user found."), std::string::npos);
}

}  // namespace
