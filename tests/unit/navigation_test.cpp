// Moves between users over a Users.Bbs built by the test: write-back before
// each move, wrap-around at both ends, records above the caller skipped by
// every move, the jump by number, new users, and no endless pass.
#include <string>
#include <vector>

#include "door/control/move_commands.h"
#include "door/userfile/navigation.h"
#include "door/userfile/user_file.h"
#include "platform/files_calls.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// Five users; HIGH ones are above a caller of level 100.
std::vector<UserRecord> Users() {
    // Records are numbered from 0, so a caller of level 100 may see 1 and 3 only. The levels sit
    // on the edges: 100 equals the caller's and is permitted, 101 is just above, and 65535 would
    // pass as -1 if it were read as a signed 16-bit number.
    return {MakeUser({.name = "HIGH0", .security = 200}), MakeUser({.name = "ONE", .security = 10}),
            MakeUser({.name = "HIGH2", .security = 101}), MakeUser({.name = "THREE", .security = 100}),
            MakeUser({.name = "HIGH4", .security = 65535})};
}

// Each test gets a new object and with it a new folder, so records written by one test do not
// reach the next. SetUp must call Base::SetUp first, because that replaces the whole Door and
// would wipe the path, the level and the record set after it; reading and counting come last as
// they need the path.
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
    // U and N are references into the global Door, so assigning through them edits the record on
    // the form just as a command would.
    UserRecord& U() { return Door.CurrentUser; }
    std::int32_t& N() { return Door.CurrentRecordNumber; }
};

TEST_F(Navigation, NextAndPreviousSkipRecordsAboveTheCallerAndWrap) {
    // From 1, > passes 2 and stops at 3; the next > passes 4, wraps, passes 0 and stops at 1.
    // Backwards from 1 it passes 0, wraps to the end and passes 4 to reach 3.
    struct Step {
        char move;
        std::int32_t number;
        const char* name;
    } steps[] = {{'>', 3, "THREE"}, {'>', 1, "ONE"}, {'<', 3, "THREE"}, {'<', 1, "ONE"},
                 {'<', 3, "THREE"}};
    for (const Step& s : steps) {
        if (s.move == '>')
            NextUserCommand();
        else
            PreviousUserCommand();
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
    NextUserCommand();
    EXPECT_EQ(bbs.Users()[1].Name.View(), "EDITED");
    U().Name.Assign("EDITED3");
    PreviousUserCommand();
    EXPECT_EQ(bbs.Users()[3].Name.View(), "EDITED3");
    U().Credit.Set(7);
    // Home finds record 1, where the form already stands; the edit must be written all the same.
    FirstUserCommand();
    EXPECT_EQ(bbs.Users()[1].Credit.Get(), 7);
    U().Credit.Set(8);
    LastUserCommand();
    EXPECT_EQ(bbs.Users()[1].Credit.Get(), 8);
    EXPECT_EQ(Name(), "EDITED3");
}

TEST_F(Navigation, HomeAndEndFindTheFirstAndLastPermitted) {
    LastUserCommand();
    EXPECT_EQ(N(), 3);
    FirstUserCommand();
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(Name(), "ONE");
}

TEST_F(Navigation, ScanningWithoutFlagsWritesAndShowsNothing) {
    std::string before = bbs.UsersBytes();
    U().Name.Assign("NOT WRITTEN");
    // With false the call only scans: the edit is neither written nor shown and is lost when
    // record 3 is read over it.
    NextUser(U(), N(), false);
    EXPECT_EQ(Name(), "THREE");
    EXPECT_EQ(bbs.UsersBytes(), before);
    EXPECT_EQ(Fake::LineOutput(), "");
}

// Level 5 is below all five records, whose lowest is 10, so a search has to notice that it has
// gone round and stop. Each block runs in a child process, which is why it sets the level again.
TEST_F(Navigation, NoPermittedRecordEndsWithCodeFour) {
    // The one permitted record raised above the caller, then the form moves.
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            NextUserCommand();
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            PreviousUserCommand();
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            NextUser(U(), N(), false);
        },
        ::testing::ExitedWithCode(4), "");
}

const std::string kNoSuchUser = "No such user exists.";

TEST_F(Navigation, GotoAcceptsAPermittedNumber) {
    U().Name.Assign("EDITED");
    Fake::TypeLine("3\r");
    GotoUserNumberCommand();
    EXPECT_EQ(N(), 3);
    EXPECT_EQ(Name(), "THREE");
    EXPECT_EQ(bbs.Users()[1].Name.View(), "EDITED");   // written back first
    const std::string& out = Fake::LineOutput();
    // Row 22 is cleared of an earlier message before the prompt appears, and the entry field is
    // five columns wide and starts out showing 0.
    std::string start = Goto(1, 22) + "\x1b[K\r\n" + Goto(38, 20) + ". User number ?" +
                        Goto(54, 20) + kText + "0    ";
    EXPECT_EQ(out.substr(0, start.size()), start);
    EXPECT_EQ(out.find(kNoSuchUser), std::string::npos);
    EXPECT_NE(out.find(Goto(61, 18) + "    3"), std::string::npos);   // redrawn
}

TEST_F(Navigation, GotoRefusesNumbersPastTheEndOrAboveTheCaller) {
    // The file ends at record 4, so 5 is the first number past it, and 65535 comes without Enter.
    // Records 2, 4 and 0 exist but are above the caller; they get the same message as a missing
    // one, so the answer does not tell which it was.
    struct Case {
        const char* typed;
    } cases[] = {{"5\r"}, {"65535"}, {"2\r"}, {"4\r"}, {"0\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Fake::Reset();
        std::int32_t n = 1;
        ReadUser(U(), n);
        N() = 1;
        U().Name.Assign("KEPT EDIT");
        Fake::TypeLine(c.typed);
        GotoUserNumberCommand();
        EXPECT_EQ(N(), 1);
        EXPECT_EQ(Name(), "KEPT EDIT");
        const std::string& out = Fake::LineOutput();
        EXPECT_NE(out.find(Goto(1, 22) + kNoSuchUser), std::string::npos);
        // Not redrawn, and nothing of the refused record shown.
        EXPECT_EQ(out.find(Goto(9, 5)), std::string::npos);
        EXPECT_EQ(out.find("HIGH"), std::string::npos);
        EXPECT_EQ(Fake::LocalOutput().find("HIGH"), std::string::npos);
    }
}

TEST_F(Navigation, GotoWithEnterAloneGoesToRecordZero) {
    // The fixture's own record 0 is above the caller, so this needs a folder where it is
    // permitted. Enter alone takes the 0 that the field shows.
    BbsFolder open({.users = {MakeUser({.name = "ZERO", .security = 5}),
                              MakeUser({.name = "ONE", .security = 5})}});
    Use(open);
    std::int32_t n = 1;
    ReadUser(U(), n);
    N() = 1;
    CountUsers();
    Fake::TypeLine("\r");
    GotoUserNumberCommand();
    EXPECT_EQ(N(), 0);
    EXPECT_EQ(Name(), "ZERO");
}

// The highest record number is a number like any other.
TEST_F(Navigation, GotoReachesTheLastRecordWhenItIsPermitted) {
    BbsFolder open({.users = {MakeUser({.name = "ZERO", .security = 5}), MakeUser({.name = "ONE", .security = 5}),
                              MakeUser({.name = "TWO", .security = 5})}});
    Use(open);
    std::int32_t n = 0;
    ReadUser(U(), n);
    N() = 0;
    CountUsers();
    // Three records make 2 the last valid number; a limit check that is off by one would refuse
    // it.
    Fake::TypeLine("2\r");
    GotoUserNumberCommand();
    EXPECT_EQ(N(), 2);
    EXPECT_EQ(Name(), "TWO");
    EXPECT_EQ(Fake::LineOutput().find(kNoSuchUser), std::string::npos);
}

TEST_F(Navigation, GotoTheRecordOnTheFormWritesItAndDoesNotRedraw) {
    U().Name.Assign("SAVED");
    Fake::TypeLine("1\r");
    GotoUserNumberCommand();
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(bbs.Users()[1].Name.View(), "SAVED");
    // Column 9 of row 5 is the name slot, the first one written in a redraw, so its absence shows
    // that the values were not drawn again.
    EXPECT_EQ(Fake::LineOutput().find(Goto(9, 5)), std::string::npos);
}

TEST_F(Navigation, NewUserThenNextAppendsExactlyOneTemplateRecord) {
    std::string before = bbs.UsersBytes();
    NewUserCommand();
    // The five records on file are 0 to 4, so the new one takes number 5 while the file still ends
    // at 4.
    EXPECT_EQ(N(), 5);
    EXPECT_EQ(Door.LastUserNumber, 5);
    EXPECT_EQ(Name(), "New User");
    EXPECT_EQ(bbs.UsersBytes(), before);   // only in memory so far
    NewUserCommand();                     // an untouched new record is dropped
    EXPECT_EQ(N(), 5);
    NextUserCommand();
    auto users = bbs.Users();
    ASSERT_EQ(users.size(), 6u);
    EXPECT_EQ(Fixtures::RecordBytes(users[5]), Fixtures::RecordBytes(NewUserTemplate()));
    EXPECT_EQ(bbs.UsersBytes().substr(0, before.size()), before);
    EXPECT_EQ(Name(), "ONE");              // the new record was the last
}

TEST_F(Navigation, NewUserKeepsTheEditOnTheForm) {
    U().Name.Assign("EDITED ONE");
    NewUserCommand();
    EXPECT_EQ(bbs.Users()[1].Name.View(), "EDITED ONE");
    // An edited new record is written too: "@" again appends it.
    U().Name.Assign("FIRST NEW");
    NewUserCommand();
    // The first new record went to the file as number 5, so the second is 6 and exists only in
    // memory: the file has six records, 0 to 5.
    EXPECT_EQ(N(), 6);
    auto users = bbs.Users();
    ASSERT_EQ(users.size(), 6u);
    EXPECT_EQ(users[5].Name.View(), "FIRST NEW");
}

TEST_F(Navigation, NewUserThenEndShowsItAsTheLast) {
    NewUserCommand();
    LastUserCommand();
    // Without the new record the last permitted one would be 3, so 5 shows that End writes first
    // and looks for the last record afterwards.
    EXPECT_EQ(N(), 5);
    EXPECT_EQ(Name(), "New User");
    EXPECT_EQ(bbs.Users().size(), 6u);
}

TEST_F(Navigation, NewUserThenHomeAppendsAndShowsTheFirst) {
    NewUserCommand();
    FirstUserCommand();
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(bbs.Users().size(), 6u);
}

TEST_F(Navigation, OnePermittedRecordIsShownAgain) {
    BbsFolder one({.users = {MakeUser({.name = "ONLY", .security = 1})}});
    Use(one);
    std::int32_t n = 0;
    ReadUser(U(), n);
    N() = 0;
    U().Name.Assign("ONLY EDITED");
    NextUserCommand();
    // The search goes round and has to accept the record it started from as its result.
    EXPECT_EQ(N(), 0);
    EXPECT_EQ(Name(), "ONLY EDITED");
    PreviousUserCommand();
    EXPECT_EQ(Name(), "ONLY EDITED");
}

TEST_F(Navigation, DeletedRecordsAreShownLikeAnyOther) {
    BbsFolder d({.users = {MakeUser({.name = "A"}), MakeUser({.name = "GONE", .attribute = kDeleted})}});
    Use(d);
    std::int32_t n = 0;
    ReadUser(U(), n);
    N() = 0;
    CountUsers();
    NextUserCommand();
    // The deleted bit plays no part in the skipping.
    EXPECT_EQ(Name(), "GONE");
}

TEST_F(Navigation, AMissingUsersBbsDuringAMoveEndsWithCodeFour) {
    EXPECT_EXIT(
        {
            Door.SystemPath = "/nonexistent/";
            NextUserCommand();
        },
        ::testing::ExitedWithCode(4), "");
}

}  // namespace

namespace {

// On a share every path look-up is a round trip to the server: a move
// looks Users.Bbs up at most twice when it writes nothing (the write-back's
// open, the read's), three times when it writes (and the check that the
// descriptor is still the file at the path), the letter case searched once.
TEST_F(Navigation, AMoveLooksUsersBbsUpTwiceOrThreeTimesWhenItWrites) {
    // The file is written under an upper-case name, so the door has to find the spelling first.
    // The ReadUser below does that before the counting starts.
    BbsFolder cased({.writeUsers = false});
    Fixtures::WriteUsersBbs(cased.Path("USERS.BBS"), Users());
    Use(cased);
    std::int32_t n = 1;
    ReadUser(U(), n);
    N() = 1;
    struct Move {
        const char* what;
        void (*edit)();
        void (*move)();
        std::uint64_t most;
    } moves[] = {
        {"> with nothing to write", [] {}, NextUserCommand, 2},
        {"< with nothing to write", [] {}, PreviousUserCommand, 2},
        {"> after an edit", [] { Door.CurrentUser.Credit.Set(77); }, NextUserCommand, 3},
        {"Home after an edit", [] { Door.CurrentUser.Credit.Set(78); }, FirstUserCommand, 3},
        {"End with nothing to write", [] {}, LastUserCommand, 2},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.edit();
        const std::uint64_t before = Platform::CallsCounted(Platform::CallKind::PathLookup);
        m.move();
        EXPECT_LE(Platform::CallsCounted(Platform::CallKind::PathLookup) - before, m.most);
    }
    // The moves start on 1, visit 3, 1, 3, 1 and end on 3: the edit to 77 is made on record 1 and
    // the one to 78 on record 3, so the order of the moves decides what is expected here.
    EXPECT_EQ(Fixtures::ReadUsersBbs(cased.Path("USERS.BBS"))[1].Credit.Get(), 77);
    EXPECT_EQ(Fixtures::ReadUsersBbs(cased.Path("USERS.BBS"))[3].Credit.Get(), 78);
}

}  // namespace

namespace {

// Every call on Users.Bbs is a round trip on a share. A move with nothing to
// write: the write-back's look that the file is still Users.Bbs (with its
// size) and its read of the record, to tell whether its user is still
// there; the move's own look and its read of the block it steps into. One
// that writes: the lock, the read under it, the look that the file is still
// Users.Bbs, the write, the sync, the unlock; then the move's look and read.
// The counts are exact, so that a call added anywhere on this road is seen.
TEST_F(Navigation, AMoveMakesFourFileCallsAndEightWhenItWritesBack) {
    std::vector<UserRecord> users;
    for (const char* name : {"ANN", "BOB", "CARL", "DAVE", "EVE"})
        users.push_back(MakeUser({.name = name, .security = 10}));
    BbsFolder plain({.users = users});
    Use(plain);
    std::int32_t n = 1;
    ReadUser(U(), n);
    N() = 1;
    struct Move {
        const char* what;
        void (*edit)();
        void (*move)();
        std::uint64_t lookups, descriptorCalls;
        std::int32_t to;
    } moves[] = {
        {"> with nothing to write", [] {}, NextUserCommand, 2, 2, 2},
        {"< with nothing to write", [] {}, PreviousUserCommand, 2, 2, 1},
        {"> after an edit", [] { Door.CurrentUser.Credit.Set(77); }, NextUserCommand, 2, 6, 2},
        {"< after an edit", [] { Door.CurrentUser.Credit.Set(78); }, PreviousUserCommand, 2, 6, 1},
        {"Home after an edit", [] { Door.CurrentUser.Credit.Set(79); }, FirstUserCommand, 2, 6, 0},
        {"End with nothing to write", [] {}, LastUserCommand, 2, 2, 4},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.edit();
        const std::uint64_t lookups = Platform::CallsCounted(Platform::CallKind::PathLookup);
        const std::uint64_t calls = Platform::CallsCounted(Platform::CallKind::Descriptor);
        m.move();
        EXPECT_EQ(N(), m.to);
        EXPECT_EQ(Platform::CallsCounted(Platform::CallKind::PathLookup) - lookups, m.lookups);
        EXPECT_EQ(Platform::CallsCounted(Platform::CallKind::Descriptor) - calls, m.descriptorCalls);
    }
    users[1].Credit.Set(79);
    users[2].Credit.Set(78);
    std::string want;
    for (const UserRecord& r : users) want += Fixtures::RecordBytes(r);
    EXPECT_TRUE(plain.UsersBytes() == want) << "Users.Bbs is not as the edits left it";
}

}  // namespace
