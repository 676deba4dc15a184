// The door beside a BBS that keeps running: another node appends users,
// updates the user on the form, shrinks and packs the file, holds a record's
// lock, or the disk fills, between the door's commands (moves, edits,
// searches and reports among them). Each case is a few steps, each step
// something the node does and then what the caller types and sees, and ends
// with Users.Bbs byte for byte as it must be: nothing the node wrote lost,
// nothing of the door's written where its user is not, no record torn,
// nothing past the end but whole records.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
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
    bool journalled = false;         // the door keeps a journal, whose lines
    std::vector<std::string> journal{};  // about users are these, in order
};

// Users whose texts are followed by NULs, as many BBS programs leave them:
// an editor that pads with blanks must not make that a change.
const UserRecord kEve = MakeUser({.name = "EVE", .location = "HELSINKI", .password = "SECRET",
                                  .businessPhone = "555-0100", .homePhone = "555-0199", .security = 10});
// A name whose length holds a trailing blank, and a home phone whose length
// byte is above its room (a damaged record).
const UserRecord kSmith = With(MakeUser({.name = "SMITH ", .location = "OSLO", .password = "PW ",
                                         .businessPhone = "1", .homePhone = "22", .security = 10}),
                               [](UserRecord& r) { r.HomePhone.length = 40; });

// Each text field of the form opened and left with Enter.
const std::string kEachTextLeft = Keys("n\\r") + Keys("l\\r") + Keys("p\\r") + Keys("b\\r") + Keys("h\\r");

// A node's log-off that rewrites one field of record 0.
std::function<void(const Fixtures::BbsFolder&, E2e::Session&)> NodeSets(std::function<void(UserRecord&)> change) {
    return [change](const Fixtures::BbsFolder& b, E2e::Session&) { ASSERT_TRUE(BbsNode::Update(b.UsersPath(), 0, change)); };
}

// The journal's lines about users (the ends left out), each after its stamp
// and its node.
std::vector<std::string> JournalUserLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t security = line.find(" security ");
        const std::size_t entry = security == std::string::npos ? security : line.find(' ', security + 10);
        if (entry == std::string::npos) {
            lines.push_back("a line of no node: " + line);
            continue;
        }
        if (line.compare(entry + 1, 5, "ended") != 0) lines.push_back(line.substr(entry + 1));
    }
    return lines;
}



const char kGone[] = "This user has left this place in Users.Bbs: nothing written. Same key goes on.";
const char kLocked[] = "Users.Bbs is locked by another program: nothing done. Try again.";
// The refusal's message is gone from both screens once the command went on.
const std::string kMessageCleared = "expect row line 22 \"\"\nexpect row local 22 \"\"\n";
const char kTooLarge[] = "Users.Bbs would pass the file-size limit: nothing written. Q Q quits unwritten.";


void Append(const Fixtures::BbsFolder& b, const UserRecord& r) { ASSERT_GE(BbsNode::Append(b.UsersPath(), r), 0); }

// A node holding the end of the file from record n on, however far it
// grows, until the case lets it go.
void HoldEnd(const Fixtures::BbsFolder& b, std::int32_t n) {
    heldFd = BbsNode::Open(b.UsersPath());
    ASSERT_TRUE(BbsNode::Lock(heldFd, F_WRLCK, static_cast<off_t>(n) * 158, 0));
}

// A node busy with record n for a while: its lock let go after ms.
std::thread busyNode;
void HoldFor(const Fixtures::BbsFolder& b, std::int32_t n, std::chrono::milliseconds ms) {
    Hold(b, n);
    busyNode = std::thread([ms] {
        std::this_thread::sleep_for(ms);
        LetGo();
    });
}
void JoinBusyNode() {
    if (busyNode.joinable()) busyNode.join();
}

// A node holding only the last byte of record n.
void HoldLastByte(const Fixtures::BbsFolder& b, std::int32_t n) {
    heldFd = BbsNode::Open(b.UsersPath());
    ASSERT_TRUE(BbsNode::Lock(heldFd, F_WRLCK, static_cast<off_t>(n) * 158 + 157, 1));
}

// While the door waits for the end of the file from record n on, the node
// that holds it cuts the file to one record; a second node takes the record
// after it (its own append, locked on that record alone), and the first
// lets go. The second writes its user a moment later: an append that went
// on under its lock from record n would land there and be overwritten.
void ShrinkUnderTheAppendLock(const Fixtures::BbsFolder& b, std::int32_t n, const UserRecord& second) {
    HoldEnd(b, n);
    busyNode = std::thread([path = b.UsersPath(), second] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (ftruncate(heldFd, 158) != 0) ADD_FAILURE() << "ftruncate";
        const int fd = BbsNode::Open(path);
        if (!BbsNode::Lock(fd, F_WRLCK, 158, 158)) ADD_FAILURE() << "lock";
        LetGo();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (pwrite(fd, &second, sizeof second, 158) != static_cast<ssize_t>(sizeof second)) ADD_FAILURE() << "pwrite";
        close(fd);
    });
}

// A node that ended half-way through an append: the first bytes of its
// record at the end of the file.
void StrayTail(const Fixtures::BbsFolder& b, std::size_t bytes) {
    std::ofstream(b.UsersPath(), std::ios::binary | std::ios::app) << Fixtures::RecordBytes(kDave).substr(0, bytes);
}

void RunLiveCase(const LiveCase& c) {
    Fixtures::BbsFolder bbs({.users = c.users, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    E2e::DoorOptions options{.args = {"1"}};
    if (c.journalled) options.env.push_back({"KIVRA_JOURNAL", journal});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
    if (!E2e::RunScript(s, "expect line $prompt\n")) return;
    const bool ok = RunSteps(bbs, s, c.steps, JoinBusyNode);
    if (heldFd >= 0) LetGo();
    if (!ok) return;
    if (!s.process.exited) E2e::RunScript(s, "expect exit 0\n");
    ExpectUsersBbs(bbs, c.after);
    if (c.journalled) {
        EXPECT_EQ(JournalUserLines(journal), c.journal);
    }
}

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
          {nullptr, "line \"q\"\nexpect exit 7\n"}},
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

        // A field opened and left as it was is no change, whatever the
        // editor did to its buffer: the node's bytes stay, every one, and
        // the journal has no line.
        {"the name left with Enter keeps the node's bytes behind it",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { std::memset(r.Name.chars + 3, 'Z', 32); }), Keys("n\\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { std::memset(r.Name.chars + 3, 'Z', 32); }), kCarl},
         true},

        {"the location left with Enter keeps the node's new location",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { r.Location.Assign("ESPOO"); }), Keys("l\\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { r.Location.Assign("ESPOO"); }), kCarl},
         true},

        {"the password left with Enter keeps the node's new password",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { r.Password.Assign("NEWPW"); }), Keys("p\\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { r.Password.Assign("NEWPW"); }), kCarl},
         true},

        {"the business phone left with Enter keeps the node's new number",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { r.BusinessPhone.Assign("555-9"); }), Keys("b\\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { r.BusinessPhone.Assign("555-9"); }), kCarl},
         true},

        {"the home phone left with Enter keeps the node's new number",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { r.HomePhone.Assign("555-0"); }), Keys("h\\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { r.HomePhone.Assign("555-0"); }), kCarl},
         true},

        {"every text left with Enter while the node changes them all: the node's record stays whole",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) {
               std::memset(r.Name.chars + 3, 'Z', 32);
               r.Location.Assign("ESPOO");
               r.Password.Assign("NEWPW");
               r.BusinessPhone.Assign("555-9");
               r.HomePhone.Assign("555-0");
           }),
           kEachTextLeft + Keys(">") + kQuit}},
         {With(kEve,
               [](UserRecord& r) {
                   std::memset(r.Name.chars + 3, 'Z', 32);
                   r.Location.Assign("ESPOO");
                   r.Password.Assign("NEWPW");
                   r.BusinessPhone.Assign("555-9");
                   r.HomePhone.Assign("555-0");
               }),
          kCarl},
         true},

        {"the password typed back as it was, hidden, keeps the node's new password",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { r.Password.Assign("NEWPW"); }), Keys("pSECRET\\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { r.Password.Assign("NEWPW"); }), kCarl},
         true},

        {"the location typed to the value the node wrote meanwhile: the node's bytes, no line",
         {kEve, kCarl},
         {{NodeSets([](UserRecord& r) { r.Location.Assign("ESPOO"); }), Keys("lESPOO   \\r") + kQuit}},
         {With(kEve, [](UserRecord& r) { r.Location.Assign("ESPOO"); }), kCarl},
         true},

        {"texts followed by NULs, a trailing blank and a damaged length, each left with Enter, no node: not a byte written",
         {kEve, kSmith},
         {{nullptr, kEachTextLeft + Keys("?") + Keys("p\\r") + Keys(">") + kEachTextLeft + Keys("<") + kQuit}},
         {kEve, kSmith},
         true},

        {"a new user whose texts were opened and left with Enter is untouched: \"@\" again drops it",
         {kAnn, kBob},
         {{nullptr, Keys("@") + kEachTextLeft + Keys("@") + "expect screen line 56 18 \"User     2 Of     2\"\n" +
                        Keys("nNEWBIE12\\r") + kQuit}},
         {kAnn, kBob, NewUserNamed("NEWBIE12")},
         true,
         {"user 2 \"NEWBIE12\": new user"}},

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
          {[](auto&, auto&) { LetGo(); },
           Keys(">") + "expect screen line 9 5 \"CARL \"\n" + kMessageCleared + kQuit}},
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

        {"a new user after a node's half-written record lands over its bytes, at the next whole record",
         {kAnn, kCarl},
         {{[](auto& b, auto&) { StrayTail(b, 10); },
           Keys("@") + Keys("nNEWBIE12\\r") + Keys(">") + "expect screen line 9 5 \"ANN \"\n" + kQuit}},
         {kAnn, kCarl, NewUserNamed("NEWBIE12")}},

        {"a search after a node packed the file lands on the user where he stands now, and his edit lands on him",
         {kAnn, kBob, kCarl, kDave},
         {{[](auto& b, auto&) { Fixtures::WriteUsersBbs(b.UsersPath(), {kAnn, kCarl, kDave}); },
           Keys("$NDAVE\\rQ") + "expect screen line 9 5 \"DAVE \"\n" +
               "expect screen line 56 18 \"User     2 Of     2\"\n" + Keys("lEDITED\\r") + kQuit}},
         {kAnn, kCarl, With(kDave, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); })}},

        {"a search after a node cut off the user on the form, once told, wraps to the first record and edits him there",
         {kAnn, kCarl, kDave},
         {{nullptr, Keys(">") + Keys(">") + "expect screen line 9 5 \"DAVE \"\n"},
          {[](auto& b, auto&) { BbsNode::Truncate(b.UsersPath(), 1); }, Keys("$") + Says(kGone)},
          {nullptr, Keys("$NANN\\rQ") + "expect screen line 9 5 \"ANN \"\n" + Keys("lEDITED\\r") + kQuit}},
         {With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); })}},

        {"a report after a node appended lists his user and leaves Users.Bbs as the node left it",
         {kAnn, kCarl},
         {{[](auto& b, auto&) { Append(b, kDave); },
           Keys("RN\\rQQ") + Says("3 users written to REPORT.TXT.") + Keys("lEDITED\\r") + kQuit}},
         {With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); }), kCarl, kDave}},

        {"a new user that lands past a node's append: the count follows it on a form that keeps it (G)",
         {kAnn, kCarl},
         {{nullptr, Keys("@") + Keys("nNEWBIE12\\r")},
          {[](auto& b, auto&) { Append(b, kDave); },
           "line \"g\"\nexpect screen line 38 20 \". User number ?\"\n"
           "expect screen line 56 18 \"User     3 Of     3\"\n"
           "line \"3\\r\"\nexpect line $prompt\nexpect screen line 9 5 \"NEWBIE12\"\n" +
               kQuit}},
         {kAnn, kCarl, kDave, NewUserNamed("NEWBIE12")}},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunLiveCase(c);
    }
}

// A node's lock keeps the door out of the node's range, the whole of it and
// no more, and only for as long as the node holds it: a record the node
// holds that is not record 0, where the record number and the byte offset
// would meet; the end of the file held from the record after it on; a
// record held for a moment that the wait outlasts.
TEST(LiveBbs, ANodesLockKeepsTheDoorOutOfItsRangeWhileItIsHeld) {
    using namespace std::chrono_literals;
    const LiveCase cases[] = {
        {"a node holding record 2 keeps the door's edit of record 2 out until it lets go",
         {kAnn, kCarl, kDave},
         {{nullptr, Keys(">") + Keys(">") + Keys("lEDITED\\r")},
          {[](auto& b, auto&) { Hold(b, 2); },
           "timeout 8000\n" + Keys("<") + Says(kLocked) + "expect screen line 9 5 \"DAVE \"\n"},
          {[](auto&, auto&) { LetGo(); }, Keys("<") + "expect screen line 9 5 \"CARL \"\n" + kQuit}},
         {kAnn, kCarl, With(kDave, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); })}},

        {"a node holding the end of the file from the record after the last keeps a new user out",
         {kAnn, kCarl},
         {{nullptr, Keys("@") + Keys("nNEWBIE12\\r")},
          {[](auto& b, auto&) { HoldEnd(b, 3); },
           "timeout 8000\n" + Keys(">") + Says(kLocked) + "expect screen line 9 5 \"NEWBIE12\"\n"},
          {[](auto&, auto&) { LetGo(); },
           Keys(">") + "expect screen line 9 5 \"ANN \"\n" + kMessageCleared + kQuit}},
         {kAnn, kCarl, NewUserNamed("NEWBIE12")}},

        {"a node holding only the last byte of record 1 keeps the door's edit of record 1 out",
         {kAnn, kCarl, kDave},
         {{nullptr, Keys(">") + Keys("lEDITED\\r")},
          {[](auto& b, auto&) { HoldLastByte(b, 1); },
           "timeout 8000\n" + Keys("<") + Says(kLocked) + "expect screen line 9 5 \"CARL \"\n"},
          {[](auto&, auto&) { LetGo(); }, Keys("<") + "expect screen line 9 5 \"ANN \"\n" + kQuit}},
         {kAnn, With(kCarl, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); }), kDave}},

        {"a file shrunk while the door waits for its append's lock: the append locks again where the file ends",
         {kAnn, kCarl, kDave},
         {{nullptr, Keys("@") + Keys("nNEWBIE12\\r")},
          {[](auto& b, auto&) { ShrinkUnderTheAppendLock(b, 3, kBob); },
           "timeout 8000\n" + Keys(">") + "expect screen line 9 5 \"ANN \"\n" + kQuit}},
         {kAnn, kBob, NewUserNamed("NEWBIE12")}},

        {"a node that holds the record for 300 ms is waited out: the move writes and goes on",
         {kAnn, kCarl},
         {{nullptr, Keys("lEDITED\\r")},
          {[](auto& b, auto&) { HoldFor(b, 0, 300ms); }, Keys(">") + "expect screen line 9 5 \"CARL \"\n" + kQuit}},
         {With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); }), kCarl}},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunLiveCase(c);
    }
}

}  // namespace

namespace {

// Exactly as many users as can be numbered: every one of them shown, the
// last as "User 65535 Of 65535", only "@" refused.
TEST(LiveBbs, Exactly65536UsersAreAllShown) {
    std::vector<UserRecord> users(65536, MakeUser({.name = "MANY", .security = 10}));
    users.back() = kDave;
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string before = bbs.UsersBytes();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    E2e::RunScript(s, "expect line $prompt\n" + Keys("<") + "expect screen line 56 18 \"User 65535 Of 65535\"\n" +
                          "expect screen line 9 5 \"DAVE \"\n" + Keys("@") +
                          Says("Users.Bbs holds 65536 users, as many as the door can number: no user added.") +
                          Keys(">") + "expect screen line 56 18 \"User     0 Of 65535\"\n" + kQuit +
                          "expect exit 0\n");
    EXPECT_TRUE(bbs.UsersBytes() == before) << "Users.Bbs changed";
    EXPECT_EQ(s.process.lineBytes.find("has grown past"), std::string::npos);
}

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

namespace {

// The processor time the door itself has used so far (user and system, from
// /proc/PID/stat), in milliseconds; -1 when it cannot be read.
long DoorCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat(std::istreambuf_iterator<char>(in), {});
    // The program's name may hold blanks and parentheses: the fields after
    // its closing one start with the state, field 3; utime is field 14.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int k = 3; k < 14 && fields >> field; ++k) {
    }
    long utime = -1, stime = -1;
    if (!(fields >> utime >> stime)) return -1;
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

// The door waits for a node's lock without spinning: over the two-second
// wait its own processor time stays under a tenth of the wait.
TEST(LiveBbs, TheWaitForANodesLockLeavesTheProcessorFree) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kCarl}, .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n" + Keys("lEDITED\\r")));
    Hold(bbs, 0);
    using Clock = std::chrono::steady_clock;
    const long cpuBefore = DoorCpuMs(s.process.pid);
    const Clock::time_point typed = Clock::now();
    const bool refused = E2e::RunScript(s, "timeout 8000\nline \">\"\n" + Says(kLocked));
    const Clock::time_point told = Clock::now();
    const long cpuAfter = DoorCpuMs(s.process.pid);
    LetGo();
    ASSERT_TRUE(refused);
    ASSERT_GE(cpuBefore, 0);
    ASSERT_GE(cpuAfter, 0);
    EXPECT_GE(told - typed, std::chrono::milliseconds(1900)) << "the door did not wait for the lock";
    EXPECT_LT(cpuAfter - cpuBefore, 200) << "ms of processor time over a wait of 2000 ms";
    E2e::RunScript(s, kQuit + "expect exit 0\n");
}

}  // namespace

namespace {

std::size_t OpenDescriptors(pid_t pid) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// A refusal for a held lock closes what it opened: after 20 of them the
// door holds as many descriptors as before, so a node that holds a record
// for a long sitting never leaves the door unable to open Users.Bbs.
TEST(LiveBbs, LockedRefusalsLeaveNoDescriptorOpen) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kCarl}, .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n" + Keys("lEDITED\\r")));
    Hold(bbs, 0);
    const std::size_t before = OpenDescriptors(s.process.pid);
    for (int k = 0; k < 20 && !testing::Test::HasFailure(); ++k)
        E2e::RunScript(s, "timeout 8000\n" + Keys(">") + Says(kLocked));
    EXPECT_EQ(OpenDescriptors(s.process.pid), before) << "descriptors open after 20 refusals";
    LetGo();
    E2e::RunScript(s, Keys(">") + "expect screen line 9 5 \"CARL \"\n" + kQuit + "expect exit 0\n");
    ExpectUsersBbs(bbs, {With(kAnn, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); }), kCarl});
}

}  // namespace
