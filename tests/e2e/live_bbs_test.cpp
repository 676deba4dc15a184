// The door beside a BBS that keeps running: another node appends users,
// updates the user on the form, shrinks and packs the file, holds a record's
// lock, or the disk fills, between the door's commands. Each case is a few
// steps, each step something the node does and then what the caller types
// and sees, and ends with Users.Bbs byte for byte as it must be: nothing the
// node wrote lost, nothing of the door's written where its user is not, no
// record torn, nothing past the end but whole records.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/bbs_node.h"
#include "tests/e2e/live_steps.h"
#include "tests/e2e/door_session.h"

namespace {

using Fixtures::MakeUser;
using namespace LiveSteps;

const UserRecord kAnn = MakeUser({.name = "ANN", .location = "OSLO", .security = 10, .textFill = 0x5A});
const UserRecord kBob = MakeUser({.name = "BOB", .location = "BERGEN", .security = 200, .textFill = 0xA5});
const UserRecord kCarl = MakeUser({.name = "CARL", .location = "TROMSO", .security = 10});
const UserRecord kDave = MakeUser({.name = "DAVE", .location = "BODO", .security = 10});


UserRecord NewUserNamed(const char* name) {
    UserRecord r = NewUserTemplate();
    r.Name.AssignPadded(name);
    return r;
}

struct LiveCase {
    const char* what;
    std::vector<UserRecord> users;
    std::vector<Step> steps;
    std::vector<UserRecord> after;   // Users.Bbs at the end, record by record
};



const char kGone[] = "This user has left this place in Users.Bbs: nothing written. Same key goes on.";
const char kLocked[] = "Users.Bbs is locked by another program: nothing done. Try again.";
const char kTooLarge[] = "Users.Bbs would pass the file-size limit: nothing written, nothing done.";


void Append(const Fixtures::BbsFolder& b, const UserRecord& r) { ASSERT_GE(BbsNode::Append(b.UsersPath(), r), 0); }


TEST(LiveBbs, NothingAnotherNodeWritesIsLostAndNoRecordIsTorn) {
    const LiveCase cases[] = {
        {"a new user being edited while a node appends lands after the node's user",
         {kAnn, kBob},
         {{nullptr, Keys("@") + Keys("nNEWBIE12\\r")},
          {[](auto& b, auto&) { Append(b, kCarl); }, Keys(">") + kQuit}},
         {kAnn, kBob, kCarl, NewUserNamed("NEWBIE12")}},

        {"\"@\" again after a node appended drops the untouched template, not the node's user",
         {kAnn, kBob},
         {{nullptr, Keys("@")},
          {[](auto& b, auto&) { Append(b, kCarl); },
           Keys("@") + "expect screen line 56 18 \"User     3 Of     3\"\n" + Keys("nNEWBIE12\\r") + kQuit}},
         {kAnn, kBob, kCarl, NewUserNamed("NEWBIE12")}},

        {"a record past the end of a shrunk file is not written, and no gap is filled",
         {kAnn, kBob, kCarl},
         {{nullptr, Keys(">") + Keys("lEDITED\\r")},
          {[](auto& b, auto&) { BbsNode::Truncate(b.UsersPath(), 1); }, Keys("q") + Says(kGone)},
          {nullptr, "line \"q\"\nexpect exit 0\n"}},
         {kAnn}},

        {"a refused G after a shrink keeps bytes and number together",
         {kAnn, kBob, kCarl},
         {{nullptr, Keys(">")},
          {[](auto& b, auto&) { BbsNode::Truncate(b.UsersPath(), 2); }, Keys("g") + Says(kGone)},
          {nullptr, "line \"g1\\r\"\nexpect line $prompt\nexpect screen line 9 5 \"ANN \"\n"
                    "expect screen line 56 18 \"User     0 Of     1\"\n"},
          {[](auto& b, auto&) { Append(b, kDave); }, Keys("lEDITED\\r") + kQuit}},
         {With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); }), kBob, kDave}},

        {"a log-off of the user on the form is kept; the sysop's own fields win",
         {kAnn, kBob},
         {{nullptr, Keys("lEDITED\\r") + Keys("c777  ")},
          {[](auto& b, auto&) {
               BbsNode::Update(b.UsersPath(), 0, [](UserRecord& r) {
                   r.TimesCalled.Set(42);
                   r.LastDate.Assign("12-24-26");
                   r.Location.Assign("NODE");
               });
           },
           Keys(">") + kQuit}},
         {With(kAnn,
               [](UserRecord& r) {
                   r.TimesCalled.Set(42);
                   r.LastDate.Assign("12-24-26");
                   r.Location.AssignPadded("EDITED");
                   r.Credit.Set(777);
               }),
          kBob}},

        {"a record nobody at the door changed is not written over the node's update",
         {kAnn, kCarl},
         {{[](auto& b, auto&) { BbsNode::Update(b.UsersPath(), 0, [](UserRecord& r) { r.TimesCalled.Set(9); }); },
           Keys(">") + Keys("<") + kQuit}},
         {With(kAnn, [](UserRecord& r) { r.TimesCalled.Set(9); }), kCarl}},

        {"counts are live: a record appended since start-up is \"User 2 Of 2\"",
         {kAnn, kCarl},
         {{[](auto& b, auto&) { Append(b, kDave); },
           Keys("<") + "expect screen line 56 18 \"User     2 Of     2\"\n" + "expect screen line 9 5 \"DAVE \"\n" +
               Keys("[K") + "expect screen line 56 18 \"User     2 Of     2\"\n" + kQuit}},
         {kAnn, kCarl, kDave}},

        {"\">\" recounts after its write-back: \"Of n\" and G's limit follow an append",
         {kAnn, kCarl},
         {{[](auto& b, auto&) { Append(b, kDave); },
           Keys(">") + "expect screen line 56 18 \"User     1 Of     2\"\n" + "line \"g2\\r\"\nexpect line $prompt\n" +
               "expect screen line 9 5 \"DAVE \"\n" + kQuit}},
         {kAnn, kCarl, kDave}},

        {"a record a node holds is not written; the same key tries again once it is free",
         {kAnn, kCarl},
         {{[](auto& b, auto&) { Hold(b, 0); },
           "timeout 8000\n" + Keys("lEDITED\\r") + Keys(">") + Says(kLocked) +
               "expect screen line 56 18 \"User     0 Of     1\"\n"},
          {[](auto&, auto&) { LetGo(); }, Keys(">") + "expect screen line 9 5 \"CARL \"\n" + kQuit}},
         {With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); }), kCarl}},

        {"a file-size limit before an append: not begun, row 22 says so; the same key writes once it is lifted",
         {kAnn, kBob, kCarl},
         {{[](auto&, E2e::Session& s) {
               // 512 bytes: the fourth record would end at 632.
               rlimit limit{512, RLIM_INFINITY};
               ASSERT_EQ(prlimit(s.process.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
           },
           Keys("@") + Keys("nNEWBIE12\\r") + Keys(">") + Says(kTooLarge) +
               "expect screen line 9 5 \"NEWBIE12\"\n"},
          {[](auto&, E2e::Session& s) {
               rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
               ASSERT_EQ(prlimit(s.process.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
           },
           Keys(">") + "expect screen line 9 5 \"ANN \"\n" + kQuit}},
         {kAnn, kBob, kCarl, With(NewUserTemplate(), [](UserRecord& r) { r.Name.AssignPadded("NEWBIE12"); })}},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::BbsFolder bbs({.users = c.users, .exitInfo = DoorE2e::RemoteCaller(100)});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        if (!E2e::RunScript(s, "expect line $prompt\n")) continue;
        bool ok = true;
        for (const Step& step : c.steps) {
            if (step.node) step.node(bbs, s);
            if (testing::Test::HasFatalFailure() || !(ok = E2e::RunScript(s, step.script))) break;
        }
        if (heldFd >= 0) LetGo();
        if (!ok) continue;
        if (!s.process.exited) E2e::RunScript(s, "expect exit 0\n");
        std::string want;
        for (const UserRecord& r : c.after) want += Fixtures::RecordBytes(r);
        const std::string got = bbs.UsersBytes();
        EXPECT_EQ(got.size(), want.size()) << "Users.Bbs holds " << got.size() << " bytes";
        for (std::size_t k = 0; k * 158 < want.size(); ++k)
            EXPECT_EQ(E2e::EscapeBytes(got.substr(k * 158, 158)), E2e::EscapeBytes(want.substr(k * 158, 158)))
                << "record " << k;
    }
}

}  // namespace

namespace {

// Record numbers are 16-bit: a file the door could not name every record of
// is refused before anything is shown or written.
TEST(LiveBbs, MoreThan65536UsersAreRefusedAtStartUp) {
    std::vector<UserRecord> users(65537, MakeUser({.name = "MANY", .security = 10}));
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string before = bbs.UsersBytes();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    E2e::RunScript(s, R"(
        expect exit 6
        expect local "Users.Bbs holds more than 65536 users: too many for this door"
        expect line no "Command?"
        expect settings restored
    )");
    EXPECT_TRUE(bbs.UsersBytes() == before) << "Users.Bbs changed";
}

}  // namespace

namespace {

// A command key's echo is on the line before its command runs: with a node
// holding the record, the caller sees his ">" at once, not two seconds later
// together with the message.
TEST(LiveBbs, TheEchoArrivesBeforeTheWaitForANodesLock) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kCarl}, .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n" + Keys("lEDITED\\r")));
    Hold(bbs, 0);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point typed = Clock::now();
    const bool echoed = E2e::RunScript(s, "timeout 1000\nline \">\"\nexpect line next \">\"\n");
    const Clock::time_point echo = Clock::now();
    const bool refused = E2e::RunScript(s, "timeout 8000\n" + Says(kLocked));
    const Clock::time_point message = Clock::now();
    LetGo();
    ASSERT_TRUE(echoed && refused);
    EXPECT_LT(echo - typed, std::chrono::milliseconds(1000));
    EXPECT_GE(message - echo, std::chrono::milliseconds(1000)) << "the lock was waited for after the echo";
    E2e::RunScript(s, kQuit + "expect exit 0\n");
    EXPECT_EQ(E2e::EscapeBytes(bbs.UsersBytes()),
              E2e::EscapeBytes(Fixtures::RecordBytes(
                                   With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); })) +
                               Fixtures::RecordBytes(kCarl)));
}

}  // namespace
