// The write-back where a live BBS meets the faults of today's systems: a
// packer that renames a new Users.Bbs into place while the door waits for a
// lock, a termination signal while it waits, a file-size limit that a
// record straddles, a file that grows past the records the door can number,
// and an idle end while a node holds the record. Each case ends with
// Users.Bbs byte for byte as it must be and the journal saying what was
// written, and what was not.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/bbs_node.h"
#include "tests/e2e/live_steps.h"
#include "tests/e2e/door_session.h"

namespace {

using Fixtures::MakeUser;
using namespace LiveSteps;
using namespace std::chrono_literals;

// ANN and BOB carry different filler behind their texts and CARL is given none, so the byte
// comparison at a case's end also notices a write that touches the bytes behind a name or
// location, or that puts one user's bytes into another's place. All three stand at level 10, under
// the caller's 100.
const UserRecord kAnn = MakeUser({.name = "ANN", .location = "OSLO", .security = 10, .textFill = 0x5A});
const UserRecord kBob = MakeUser({.name = "BOB", .location = "BERGEN", .security = 10, .textFill = 0xA5});
const UserRecord kCarl = MakeUser({.name = "CARL", .location = "TROMSO", .security = 10});

// The record as the file must hold it once kEdit has been written back. AssignPadded puts blanks
// behind the new text, so the filler that stood behind OSLO is gone from the location, while the
// other fields keep theirs.
UserRecord Edited(const UserRecord& r) {
    return With(r, [](UserRecord& u) { u.Location.AssignPadded("EDITED"); });
}

// The backslash is doubled because the script reader, not the C++ compiler, turns \r into Enter.
// The key l opens the location and Enter closes it, which leaves the change on the form with
// nothing in the file yet.
const std::string kEdit = Keys("lEDITED\\r");

// These sentences are compared with what stands on row 22, so a change of wording in the door has
// to be made here too. The first three are refusals, met at once; the last two announce a wait for
// a lock that may still end in a write.
const char kGone[] = "This user has left this place in Users.Bbs: nothing written. Same key goes on.";
const char kTooLarge[] = "Users.Bbs would pass the file-size limit: nothing written. Q Q quits unwritten.";
const char kFullRefusal[] = "Users.Bbs holds 65536 users: this user was not added. Q Q quits unwritten.";
const char kWaiting[] = "Users.Bbs is locked: the door writes this user before it ends.";
const char kLockWait[] = "Users.Bbs is locked by another program: waiting for it.";

// Row 22 of both screens.
std::string BothSay(const char* message) {
    // An empty message is a real check: it asks for a blank row 22 on both sides, which is how the
    // lock case makes sure that the notice is taken away once the node lets go.
    return Says(message) + "expect row local 22 \"" + message + "\"\n";
}


// A packer that writes the records it keeps into a new file and renames it
// over Users.Bbs, while the door waits for the lock on the old file, which
// the node lets go of only after the rename.
std::thread packer;
// The pause gives the step's script time to send its key and the door time to block on the old
// file. Path and records are captured by copy because the thread runs on after this call has
// returned. The new file is made beside the old one, so the rename stays within one file system
// and swaps it in whole. LetGo has to come last: released earlier, the door could finish its write
// in the old file before the swap.
void PackByRenameThenLetGo(const Fixtures::BbsFolder& b, std::vector<UserRecord> kept) {
    packer = std::thread([path = b.UsersPath(), kept] {
        std::this_thread::sleep_for(400ms);
        std::string bytes;
        for (const UserRecord& r : kept) bytes += Fixtures::RecordBytes(r);
        const std::string fresh = path + ".new";
        Fixtures::WriteFileBytes(fresh, bytes);
        if (rename(fresh.c_str(), path.c_str()) != 0) ADD_FAILURE() << "rename";
        LetGo();
    });
}
// Most cases start no packer, and joining a thread that was never started throws. One that was
// started must be joined before the next case assigns to the same variable, since assigning over a
// joinable thread ends the whole test program.
void JoinPacker() {
    if (packer.joinable()) packer.join();
}

// When a case's node took its lock.
std::chrono::steady_clock::time_point heldAt;

// Limits the door's process from outside while it runs. Only the soft limit is lowered; the hard
// one stays at infinity, so a later step can lift the limit again. A failed assertion leaves only
// this helper, not the case that called it.
void SetFileSizeLimit(E2e::Session& s, rlim_t bytes) {
    rlimit limit{bytes, RLIM_INFINITY};
    ASSERT_EQ(prlimit(s.process.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
}

// A step pairs an action on the BBS or the session with the script that runs with it; nullptr
// stands for no action. The environment comes last with an empty default, so a case that needs no
// extra variable can leave it out.
struct FaultCase {
    const char* what;
    std::vector<UserRecord> users;
    std::vector<Step> steps;
    std::vector<UserRecord> after;        // Users.Bbs at the end, record by record
    std::vector<std::string> journal;     // what the journal's lines hold, in order
    std::vector<std::string> notJournal;  // what no line of it may hold
    std::vector<std::pair<std::string, std::string>> env{};
};

// The journal, empty when the door wrote none.
std::string JournalText(const std::string& path) {
    // A file that could not be opened gives an iterator that is already at its end, so a missing
    // journal reads as an empty string rather than as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The journal's form of one changed field: record number, name, field, then the old and the new
// value. It has no line end, so it matches wherever the line goes on after it.
const char kAnnEdited[] = "user 0 \"ANN\": Location \"OSLO\" -> \"EDITED\"";

// The search position moves past each text found, so the wanted texts must come in the order given
// and two equal ones need two places in the journal. After a miss the position stays where it was,
// and the remaining texts are still looked for.
void CheckJournal(const std::string& text, const FaultCase& c) {
    std::size_t at = 0;
    for (const std::string& want : c.journal) {
        const std::size_t found = text.find(want, at);
        EXPECT_NE(found, std::string::npos) << "no journal line holds " << want << " in:\n" << text;
        if (found != std::string::npos) at = found + want.size();
    }
    // Unwanted texts are searched for from the start of the journal, not from the last match, so
    // one that stands before or between the wanted lines is found as well.
    for (const std::string& never : c.notJournal)
        EXPECT_EQ(text.find(never), std::string::npos) << "the journal holds " << never << ":\n" << text;
    // An empty journal passes here because some cases write none. In any other, a missing final
    // line end would mean that a line was cut off, for example by a signal.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the journal ends inside a line";
}

// Runs one case from a fresh folder to the final comparison. The journal lies inside that folder,
// so no case sees the lines of another. Users.Bbs and the journal are read only after the door has
// ended, when nothing more can be added to either.
void RunFaultCase(const FaultCase& c) {
    Fixtures::BbsFolder bbs({.users = c.users, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    E2e::DoorOptions options{.args = {"1"}, .env = {{"KIVRA_JOURNAL", journal}}};
    for (const auto& e : c.env) options.env.push_back(e);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
    // The first prompt is awaited before any step, so that a node's lock or a lowered limit meets
    // a door that has finished its start and not one still reading its files.
    const bool ok = E2e::RunScript(s, "expect line $prompt\n") && RunSteps(bbs, s, c.steps, JoinPacker);
    // Runs whether or not the steps succeeded, so that a case which stopped halfway does not leave
    // its lock held for the next one. The checks below are skipped after such a stop, since the
    // file would then say nothing about the rule under test.
    LetGo();
    if (!ok) return;
    // Cases that expect another status wait for it in their own steps, so the door has already
    // exited here. Those that only press the quit keys have their status 0 checked at this point.
    if (!s.process.exited) E2e::RunScript(s, "expect exit 0\n");
    ExpectUsersBbs(bbs, c.after);
    CheckJournal(JournalText(journal), c);
}

TEST(WriteFaults, EveryWriteWholeInTheFileThatIsUsersBbsNow) {
    // In the first case ANN's record is held while her location is edited. The packer's new file
    // holds ANN and CARL only, so the waiting ">" must write ANN there and then show CARL, who now
    // stands at number 1. A write to the old file would vanish with it, and the final comparison
    // would find OSLO. In the second case place 0 of the new file belongs to BOB, and the same key
    // must be refused.
    const FaultCase cases[] = {
        {"a packer renames a new file over Users.Bbs while the write-back waits: the edit lands in the new file",
         {kAnn, kBob, kCarl},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit},
          {[](auto& b, auto&) { PackByRenameThenLetGo(b, {kAnn, kCarl}); },
           "timeout 8000\n" + Keys(">") + "expect screen line 9 5 \"CARL \"\n" + kQuit}},
         {Edited(kAnn), kCarl},
         {kAnnEdited},
         {}},

        {"a pack renamed into place that moved the user: the same-user check decides on the new file",
         {kAnn, kBob, kCarl},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit},
          {[](auto& b, auto&) { PackByRenameThenLetGo(b, {kBob, kCarl}); },
           "timeout 8000\n" + Keys(">") + Says(kGone) + Keys(">") + kQuit}},
         {kBob, kCarl},
         {},
         {"EDITED"}},

        {"a new user appended while a packer renames: the record lands at the end of the new file",
         {kAnn, kBob, kCarl},
         {{nullptr, Keys("@") + Keys("nNEWBIE12\\r")},
          {[](auto& b, auto&) {
               heldFd = BbsNode::Open(b.UsersPath());
               // The lock starts at byte 474, just behind the third record, and its length 0 means
               // up to the end of the file however far it grows. It covers the place of the append
               // and leaves the three existing records free.
               ASSERT_TRUE(BbsNode::Lock(heldFd, F_WRLCK, 3 * 158, 0));
               // The new file has two records where the old one had three, so the added user must
               // become number 2 and not 3. Both the expected file and the journal line depend on
               // that.
               PackByRenameThenLetGo(b, {kAnn, kCarl});
           },
           "timeout 8000\n" + Keys(">") + kQuit}},
         {kAnn, kCarl, With(NewUserTemplate(), [](UserRecord& r) { r.Name.AssignPadded("NEWBIE12"); })},
         {"user 2 \"NEWBIE12\": new user"},
         {}},

        {"a field a node has set to the sysop's own new value meanwhile is not journalled as changed",
         {kAnn, kBob},
         {{nullptr, kEdit + Keys("c777  ")},
          {[](auto& b, auto&) {
               // The node writes the same location after the sysop has typed it and before ">" is
               // pressed. Against the file as it now stands only the credit differs, 0 to 777, so
               // that alone may be journalled. The two blanks behind 777 fill the field's five
               // places, which ends the edit without Enter.
               BbsNode::Update(b.UsersPath(), 0, [](UserRecord& r) { r.Location.AssignPadded("EDITED"); });
           },
           Keys(">") + kQuit}},
         {With(Edited(kAnn), [](UserRecord& r) { r.Credit.Set(777); }), kBob},
         {"user 0 \"ANN\": Credit 0 -> 777\n"},
         {"Location"}},

        {"SIGTERM while the write-back waits for a lock: nothing written, exit 143",
         {kAnn, kBob},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit + "line \">\"\nsleep 300\nsignal TERM\nexpect exit 143\n"}},
         {kAnn, kBob},
         {},
         {"EDITED"}},

        {"a wait past a second is said on row 22 of both screens, cleared when the node lets go, and the edit lands",
         {kAnn, kBob},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit + "line \">\"\n" + BothSay(kLockWait)},
          {[](auto&, auto&) { LetGo(); },
           "expect line $prompt\nexpect screen line 9 5 \"BOB \"\n" + BothSay("") + kQuit}},
         {Edited(kAnn), kBob},
         {kAnnEdited},
         {}},

        {"a hang-up while the write-back waits: the wait goes on, the edit lands when let go, exit 1",
         {kAnn, kBob},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit + "line \">\"\nsleep 300\nsignal HUP\nsleep 300\nexpect running\n"},
          {[](auto&, auto&) { LetGo(); }, "expect exit 1\n"}},
         {Edited(kAnn), kBob},
         {kAnnEdited, "ended, code 1"},
         {}},

        {"a hang-up while the record stays locked: refused at the bound, nothing written, exit 1",
         {kAnn, kBob},
         {{[](auto& b, auto&) { Hold(b, 0); },
           kEdit + "line \">\"\nsleep 300\nsignal HUP\nexpect exit 1\n"}},
         {kAnn, kBob},
         {"ended, code 1"},
         {"EDITED"}},

        {"a record straddling the file-size limit is not torn: not begun, row 22 says so, written once lifted",
         {kAnn, kBob, kCarl},
         {{[](auto&, E2e::Session& s) { SetFileSizeLimit(s, 158 + 20); },
           Keys(">") + Keys("nBOBBY\\r") + Keys(">") + Says(kTooLarge) + "expect screen line 9 5 \"BOBBY\"\n"},
          {[](auto&, E2e::Session& s) { SetFileSizeLimit(s, RLIM_INFINITY); },
           Keys(">") + "expect screen line 9 5 \"CARL \"\n" + kQuit}},
         {kAnn, With(kBob, [](UserRecord& r) { r.Name.AssignPadded("BOBBY"); }), kCarl},
         {"user 1 \"BOBBY\": Name \"BOB\" -> \"BOBBY\""},
         {}},

        {"an idle end while a node holds the record waits for it, then writes and ends with 0",
         {kAnn, kBob},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit + "timeout 20000\n" + Says(kWaiting)},
          {[](auto&, auto&) { LetGo(); }, "expect exit 0\n"}},
         {Edited(kAnn), kBob},
         {kAnnEdited},
         {},
         {{"KIVRA_IDLE_TIMEOUT", "2"}}},

        {"a key while the idle end waits for the lock gives the caller his door back",
         {kAnn, kBob},
         {{[](auto& b, auto&) { Hold(b, 0); }, kEdit + "timeout 20000\n" + Says(kWaiting) + "line \"*\"\nexpect line $prompt\n"},
          {[](auto&, auto&) { LetGo(); }, "expect running\n" + kQuit + "expect exit 0\n"}},
         {Edited(kAnn), kBob},
         {kAnnEdited},
         {"code 7"},
         {{"KIVRA_IDLE_TIMEOUT", "3"}}},

        {"an idle end with the record still locked after 30 seconds: exit 7, the edit not written, journalled",
         {kAnn, kBob},
         {{[](auto& b, auto&) {
               Hold(b, 0);
               // Taken as soon as the lock is held, before the edit is typed. The span measured
               // later therefore includes the edit and the idle time as well as the wait, and 30
               // seconds is its lower bound.
               heldAt = std::chrono::steady_clock::now();
           },
           kEdit + "timeout 45000\n" + Says(kWaiting) +
               "expect exit 7\nexpect local \"Idle caller ended: the edit of this user was not written: "
               "Users.Bbs stayed locked for 30 seconds\"\n"},
          // The wait is the whole half minute, not cut short.
          {[](auto&, auto&) { EXPECT_GE(std::chrono::steady_clock::now() - heldAt, 30s); }, ""}},
         {kAnn, kBob},
         {"ended, code 7: Idle caller ended: the edit of this user was not written"},
         {"EDITED"},
         {{"KIVRA_IDLE_TIMEOUT", "2"}}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed assertion inside leaves only this call, so the remaining cases still run, and
        // the trace names the case that failed.
        RunFaultCase(c);
    }
}

// The end that says the edit was not written, on both screens' row 22 and
// with status 7; the journal's line is the same sentence.
std::string EndsUnwritten(const std::string& sentence) {
    // The key is sent as a plain line step since no prompt follows it. The sentence opens with a
    // capital on the screens and with a small letter in the journal, which is why the callers pass
    // it without its article.
    return "line \"q\"\nexpect exit 7\nexpect row line 22 \"The " + sentence + "\"\nexpect row local 22 \"The " +
           sentence + "\"\n";
}
std::string EndLine(const std::string& sentence) { return "ended, code 7: the " + sentence + "\n"; }

const std::string kNewbie = Keys("@") + Keys("nNEWBIE12\\r");

// A refusal that waiting cannot cure (the file-size limit, a full file, a
// user gone from his place) has a way out: "Q" pressed again right after
// "Q" met it ends the door with nothing written. Any other key in between,
// or a move, leaves the door running and the edit on the form.
TEST(WriteFaults, QAgainAfterARefusalWaitingCannotCureEndsUnwritten) {
    // The three users take bytes 0 to 473, so the new one is number 3 and would fill 474 to 631.
    // The limit of 512 falls inside that record.
    const char kLimitSentence[] = "edit of user 3 was not written: it would pass the file-size limit";
    // Numbers 0 to 65534 are taken, which leaves exactly one for the new user on the form. A node
    // then appends CARL into that last place, so the write finds 65,536 records and must refuse.
    std::vector<UserRecord> many(65535, MakeUser({.name = "MANY", .security = 10}));
    many.front() = kAnn;
    std::vector<UserRecord> full = many;
    full.push_back(kCarl);
    // In each case the first q meets the refusal and EndsUnwritten sends the second. In the long
    // limit case the q after two moves counts as a first one, "*" breaks the pair, the next q is a
    // first one again, and only the q straight after it ends the door. With nothing edited on the
    // form there is no loss to report, so that case ends with 0.
    const FaultCase cases[] = {
        {"a file-size limit before a new user's append: Q Q",
         {kAnn, kBob, kCarl},
         {{[](auto&, E2e::Session& s) { SetFileSizeLimit(s, 512); },
           kNewbie + Keys("q") + Says(kTooLarge) + EndsUnwritten(kLimitSentence)}},
         {kAnn, kBob, kCarl},
         {EndLine(kLimitSentence)},
         {"NEWBIE12"}},

        {"a file-size limit: moves, Q after a move, Q after another key go on trying; Q Q ends",
         {kAnn, kBob, kCarl},
         {{[](auto&, E2e::Session& s) { SetFileSizeLimit(s, 512); },
           kNewbie + Keys(">") + Says(kTooLarge) + Keys(">") + Says(kTooLarge) + Keys("q") + Says(kTooLarge) +
               Keys("*") + Keys("q") + Says(kTooLarge) + "expect running\nexpect screen line 9 5 \"NEWBIE12\"\n" +
               EndsUnwritten(kLimitSentence)}},
         {kAnn, kBob, kCarl},
         {EndLine(kLimitSentence)},
         {"NEWBIE12"}},

        {"a user gone from his place: Q Q ends with status 7 and says so",
         {kAnn, kBob, kCarl},
         {{nullptr, Keys(">") + kEdit},
          {[](auto& b, auto&) { BbsNode::Truncate(b.UsersPath(), 1); },
           Keys("q") + Says(kGone) +
               EndsUnwritten("edit of user 1 was not written: the user left his place in Users.Bbs")}},
         {kAnn},
         {EndLine("edit of user 1 was not written: the user left his place in Users.Bbs")},
         {"EDITED"}},

        {"a user gone from his place with nothing edited on the form: Q Q ends as Q does, status 0",
         {kAnn, kBob, kCarl},
         {{nullptr, Keys(">")},
          {[](auto& b, auto&) { BbsNode::Truncate(b.UsersPath(), 1); },
           Keys("q") + Says(kGone) + "line \"q\"\nexpect exit 0\n"}},
         {kAnn},
         {"ended, code 0\n"},
         {"not written"}},

        {"the file reaches 65,536 records between @ and the write: no 65,537th, Q Q ends",
         many,
         {{nullptr, "timeout 8000\n" + kNewbie},
          {[](auto& b, auto&) { ASSERT_GE(BbsNode::Append(b.UsersPath(), kCarl), 0); },
           Keys("q") + Says(kFullRefusal) + Keys(">") + Says(kFullRefusal) + Keys("q") + Says(kFullRefusal) +
               EndsUnwritten("edit of user 65535 was not written: Users.Bbs holds 65536 users")}},
         full,
         {EndLine("edit of user 65535 was not written: Users.Bbs holds 65536 users")},
         {"NEWBIE12"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunFaultCase(c);
    }
}

// A file that grows past 65,536 records while the door runs: said once,
// records past number 65,535 never shown or written, "@" refused with why,
// and no count wraps to 0.
TEST(WriteFaults, AFileGrownPastTheNumberedRecordsIsSeenAsItsFirst65536) {
    // With the three appended below the file has 65,537 records: BOB at 65534, CARL at 65535 and
    // BOB again at 65536. CARL is thus the last user the door may show, and seeing BOB there would
    // mean it had gone one too far.
    std::vector<UserRecord> users(65534, MakeUser({.name = "MANY", .security = 10}));
    users.front() = kAnn;
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n"));
    for (const UserRecord& r : {kBob, kCarl, kBob})
        ASSERT_GE(BbsNode::Append(bbs.UsersPath(), r), 0);   // 65,537 records now
    const std::string grown = bbs.UsersBytes();
    // Going back from record 0 wraps to the last numbered user, and going on from there wraps to
    // 0. A count kept in 16 bits would turn 65,536 into 0, so the total on the form must stay at
    // 65535 throughout.
    E2e::RunScript(s, Keys("<") + Says("Users.Bbs has grown past 65536 users: the door sees the first 65536 only.") +
                          "expect screen line 56 18 \"User 65535 Of 65535\"\n" + "expect screen line 9 5 \"CARL \"\n" +
                          Keys(">") + "expect screen line 56 18 \"User     0 Of 65535\"\n" +
                          "line \"g65535\\r\"\nexpect line $prompt\n" + "expect screen line 9 5 \"CARL \"\n" +
                          Keys("@") + Says("Users.Bbs holds 65536 users, as many as the door can number: no user added.") +
                          Keys(">") + kQuit + "expect exit 0\n");
    // The two strings are compared inside EXPECT_TRUE because EXPECT_EQ would print both on a
    // failure, and each is over ten million bytes long.
    EXPECT_TRUE(bbs.UsersBytes() == grown) << "Users.Bbs changed";
    std::size_t said = 0;
    // Counts the notice in everything the caller received. Several moves follow the first sight of
    // the grown file, so a door that repeated the notice at each of them would give more than one.
    for (std::size_t at = 0; (at = s.process.lineBytes.find("has grown past", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, 1u);
}

}  // namespace
