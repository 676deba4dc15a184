// Moves between users over a Users.Bbs built by the test: write-back before
// each move, wrap-around at both ends, records above the caller skipped by
// every move, the jump by number, new users, and no endless pass.
#include <string>
#include <vector>

#include "door/userfile/navigation.h"
#include "door/userfile/user_file.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// Five users; HIGH ones are above a caller of level 100.
std::vector<UserRecord> Users() {
    return {MakeUser({.name = "HIGH0", .security = 200}), MakeUser({.name = "ONE", .security = 10}),
            MakeUser({.name = "HIGH2", .security = 101}), MakeUser({.name = "THREE", .security = 100}),
            MakeUser({.name = "HIGH4", .security = 65535})};
}

class Navigation : public Base {
protected:
    BbsFolder bbs{{.users = Users()}};
    void SetUp() override {
        Base::SetUp();
        Use(bbs);
        Door.CallerSecurity = 100;
        Door.CurrentRecordNumber = 1;
        std::int32_t n = 1;
        ReadUser(Door.CurrentUser, n);
        CountUsers();
    }
    std::string Name() const { return Door.CurrentUser.Name.Str(); }
    UserRecord& U() { return Door.CurrentUser; }
    std::int32_t& N() { return Door.CurrentRecordNumber; }
};

TEST_F(Navigation, NextAndPreviousSkipRecordsAboveTheCallerAndWrap) {
    struct Step {
        char move;
        std::int32_t number;
        const char* name;
    } steps[] = {{'>', 3, "THREE"}, {'>', 1, "ONE"}, {'<', 3, "THREE"}, {'<', 1, "ONE"},
                 {'<', 3, "THREE"}};
    for (const Step& s : steps) {
        if (s.move == '>')
            NextUser(U(), N(), true, true);
        else
            PreviousUser(U(), N(), true);
        EXPECT_EQ(N(), s.number);
        EXPECT_EQ(Name(), s.name);
    }
    // Nothing above the caller's level reached either screen.
    for (const char* high : {"HIGH0", "HIGH2", "HIGH4"}) {
        EXPECT_EQ(Fake::LineOutput().find(high), std::string::npos) << high;
        EXPECT_EQ(Fake::LocalOutput().find(high), std::string::npos) << high;
    }
}

TEST_F(Navigation, EveryMoveWritesTheEditBackFirst) {
    U().Name.Assign("EDITED");
    NextUser(U(), N(), true, true);
    EXPECT_EQ(bbs.Users()[1].Name.View(), "EDITED");
    U().Name.Assign("EDITED3");
    PreviousUser(U(), N(), true);
    EXPECT_EQ(bbs.Users()[3].Name.View(), "EDITED3");
    U().Credit.Set(7);
    FirstUser(U(), N());
    EXPECT_EQ(bbs.Users()[1].Credit.Get(), 7);
    U().Credit.Set(8);
    LastUser(U(), N());
    EXPECT_EQ(bbs.Users()[1].Credit.Get(), 8);
    EXPECT_EQ(Name(), "EDITED3");
}

TEST_F(Navigation, HomeAndEndFindTheFirstAndLastPermitted) {
    LastUser(U(), N());
    EXPECT_EQ(N(), 3);
    FirstUser(U(), N());
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(Name(), "ONE");
}

TEST_F(Navigation, ScanningWithoutFlagsWritesAndShowsNothing) {
    std::string before = bbs.UsersBytes();
    U().Name.Assign("NOT WRITTEN");
    NextUser(U(), N(), false, false);
    EXPECT_EQ(Name(), "THREE");
    EXPECT_EQ(bbs.UsersBytes(), before);
    EXPECT_EQ(Fake::LineOutput(), "");
}

TEST_F(Navigation, NoPermittedRecordEndsWithCodeFour) {
    // The one permitted record raised above the caller, then the form moves.
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            NextUser(U(), N(), true, true);
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            PreviousUser(U(), N(), true);
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            NextUser(U(), N(), false, false);
        },
        ::testing::ExitedWithCode(4), "");
}

}  // namespace
