// A share that stops answering, made by a file system of the tests' own
// (tests/support/stall_fs.c) that passes every call through to a backing
// folder and holds the calls while a flag file says so. Users.Bbs and the
// journal live on it; the door runs on pseudo-terminals with a caller. A
// call held up for two seconds is said on row 22 of both screens and taken
// off once it is back; a hang-up or SIGTERM meanwhile ends the door as soon
// as the call is back, the write-back's step whole, with a journal line; a
// sync the share fails ends the door before the journal claims the write.
// Users.Bbs is checked byte for byte in the backing folder, which the
// share's stall never touches. Needs root and /dev/fuse; skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/bbs_node.h"
#include "tests/e2e/door_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using Fixtures::MakeUser;

constexpr char kNotice[] = "Users.Bbs is not answering: waiting for the share.";

// Once the share answers: row 22 clear on both screens, the move done.
constexpr char kNoticeGoneOnTheNextRecord[] = R"(
    expect row local 22 ""
    expect row line 22 ""
    expect screen line 9 5 "BOB"
    expect screen local 9 5 "BOB"
    expect line $prompt
)";

std::vector<UserRecord> Users(std::uint16_t annUploads = 0) {
    return {MakeUser({.name = "ANN",
                      .location = "OSLO",
                      .security = 10,
                      .uploads = annUploads,
                      .textFill = 0x5A}),
            MakeUser({.name = "BOB", .location = "BERGEN", .security = 20, .textFill = 0xA5}),
            MakeUser({.name = "CARL", .location = "TROMSO", .security = 30})};
}

std::string Bytes(const std::vector<UserRecord>& users) {
    std::string bytes;
    for (const UserRecord& u : users) bytes += Fixtures::RecordBytes(u);
    return bytes;
}

bool Mounted(const std::string& dir) {
    const std::string mounts = Fixtures::ReadFileBytes("/proc/self/mounts");
    return mounts.find(" " + dir + " fuse") != std::string::npos;
}

// The share: backing folder, flag and mount point in a folder of the test's
// own, the daemon its child. Torn down whatever the case did: the flag
// removed so no call stays held, the daemon killed, the mount detached.
struct StallShare {
    Fixtures::TempFolder root;
    std::string backing = root.Path("backing");
    std::string mount = root.Path("share");
    std::string flag = root.Path("stall");
    pid_t daemon = -1;
    std::string skipWhy;

    StallShare() {
        if (std::string(KIVRA_STALL_FS).empty()) {
            skipWhy = "the stalling file system was not built (libfuse3-dev missing)";
        } else if (geteuid() != 0) {
            skipWhy = "mounting the stalling file system needs root";
        } else if (access("/dev/fuse", R_OK | W_OK) != 0) {
            skipWhy = "no /dev/fuse on this machine";
        }
        if (!skipWhy.empty()) return;
        mkdir(backing.c_str(), 0755);
        mkdir(mount.c_str(), 0755);
        daemon = fork();
        if (daemon == 0) {
            execl(KIVRA_STALL_FS, KIVRA_STALL_FS, backing.c_str(), flag.c_str(), mount.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (!Mounted(mount) && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Mounted(mount)) skipWhy = "the stalling file system did not mount (no FUSE here?)";
    }
    ~StallShare() {
        unlink(flag.c_str());
        if (daemon > 0) {
            kill(daemon, SIGKILL);
            waitpid(daemon, nullptr, 0);
        }
        umount2(mount.c_str(), MNT_DETACH);
    }
    void Stall(const std::string& how = "") const { Fixtures::WriteFileBytes(flag, how); }
    void Answer() const { unlink(flag.c_str()); }
    std::string Users() const { return Fixtures::ReadFileBytes(backing + "/Users.Bbs"); }
    std::string Journal() const {
        const std::string path = backing + "/kivra.journal";
        return Fixtures::FileExists(path) ? Fixtures::ReadFileBytes(path) : "";
    }
};

#define SKIP_WITHOUT_SHARE(share) \
    if (!(share).skipWhy.empty()) GTEST_SKIP() << (share).skipWhy

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Both screens show the notice on row 22 within the limit; gives when.
bool NoticeOnBothScreens(E2e::Session& s, int limitMs) {
    const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < limit) {
        E2e::SessionPump(s, 20);
        if (E2e::ScreenRow(s.local, 22) == kNotice && E2e::ScreenRow(s.line, 22) == kNotice)
            return true;
    }
    return false;
}

// A BBS whose Config.Ra names the share as the folder of Users.Bbs, the
// journal on the share too, and a caller on the line.
struct StalledDoor {
    const StallShare& share;
    Fixtures::BbsFolder bbs;
    E2e::Session s;
    Clock::time_point stalledAt{};
    explicit StalledDoor(const StallShare& share)
        : share(share),
          bbs({.writeUsers = false,
               .systemPath = share.mount + "/",
               .exitInfo = DoorE2e::RemoteCaller(100)}) {
        Fixtures::WriteFileBytes(share.backing + "/Users.Bbs", Bytes(Users()));
    }
    // Started, at the command prompt after the keys of an edit (ending in
    // CR), where there are any.
    bool StartAtPrompt(const char* edit = "") {
        return DoorE2e::StartRemote(
                   s, bbs,
                   {.args = {"1"}, .env = {{"KIVRA_JOURNAL", share.mount + "/kivra.journal"}}}) &&
               AtPrompt(edit);
    }
    bool AtPrompt(const char* edit = "") {
        if (!E2e::RunScript(s, "expect line $prompt\n")) return false;
        return !*edit || E2e::RunScript(s, "line \"" + std::string(edit, std::strlen(edit) - 1) +
                                               "\\r\"\nexpect line $prompt\n");
    }
    // A move to the next record with the share's calls held as the flag's
    // words say, until the notice shows on both screens.
    ::testing::AssertionResult HoldAMove(const std::string& how = "") {
        E2e::SessionPump(s, 100);
        share.Stall(how);
        stalledAt = Clock::now();
        if (!E2e::RunScript(s, "line \">\"\n"))
            return ::testing::AssertionFailure() << "\">\" not sent";
        if (!NoticeOnBothScreens(s, 6000))
            return ::testing::AssertionFailure() << "no notice\n" << E2e::SessionDump(s);
        return ::testing::AssertionSuccess();
    }
};

struct StallCase {
    const char* what;
    const char* edit;   // keys before the move, "" for none
    const char* stall;  // the flag's words
    std::vector<UserRecord> (*after)();
};

std::vector<UserRecord> NoChange() { return Users(); }
std::vector<UserRecord> UploadsWritten() { return Users(77); }

const StallCase kStallCases[] = {
    {"a move that writes nothing, every call held", "", "", NoChange},
    {"a write-back, every call held", "u77\r", "", UploadsWritten},
    {"a write-back, its write held", "u77\r", "write", UploadsWritten},
    {"a write-back, its sync held", "u77\r", "fsync", UploadsWritten},
};

// The notice comes after two seconds, not before, on both screens, with
// each side's cursor where the door left it; it goes once the share
// answers, and the door goes on as if nothing had happened.
TEST(ShareStall, IsSaidOnRow22OfBothScreensAndTakenOffWhenTheShareAnswers) {
    for (const StallCase& c : kStallCases) {
        SCOPED_TRACE(c.what);
        StallShare share;
        SKIP_WITHOUT_SHARE(share);
        StalledDoor door(share);
        ASSERT_TRUE(door.StartAtPrompt(c.edit));
        ASSERT_TRUE(door.HoldAMove(c.stall));
        E2e::Session& s = door.s;
        EXPECT_GE(MsSince(door.stalledAt), 1900) << "the notice came before two seconds";
        // The cursor is put back where it stood: on the command line, not on row 22.
        int column = 0, row = 0;
        E2e::ScreenCursor(s.local, column, row);
        EXPECT_EQ(row, 20) << "console cursor at " << column << "," << row;
        E2e::ScreenCursor(s.line, column, row);
        EXPECT_EQ(row, 20) << "caller's cursor at " << column << "," << row;
        EXPECT_FALSE(s.process.exited);
        share.Answer();
        ASSERT_TRUE(E2e::RunScript(s, kNoticeGoneOnTheNextRecord));
        ASSERT_TRUE(E2e::RunScript(s, "line \"q\"\nexpect exit 0\n"));
        EXPECT_EQ(share.Users(), Bytes(c.after()));
    }
}

// A UTF-8 caller gets the notice as UTF-8 and a telnet caller's bytes
// escaped: the text is plain ASCII, so what is checked is that the
// sequence reaches his screen whole.
TEST(ShareStall, ReachesAUtf8CallersScreenWhole) {
    StallShare share;
    SKIP_WITHOUT_SHARE(share);
    StalledDoor door(share);
    ASSERT_TRUE(DoorE2e::StartRemote(door.s, door.bbs,
                                     {.args = {"1"},
                                      .env = {{"KIVRA_CALLER_CHARSET", "utf8"}},
                                      .callerCharset = E2e::Charset::Utf8}));
    ASSERT_TRUE(door.AtPrompt());
    ASSERT_TRUE(door.HoldAMove());
    E2e::Session& s = door.s;
    share.Answer();
    ASSERT_TRUE(E2e::RunScript(s, R"(
        expect row line 22 ""
        expect screen line 9 5 "BOB"
        line "q"
        expect exit 0
    )"));
    EXPECT_EQ(share.Users(), Bytes(Users()));
}

struct EndCase {
    const char* what;
    const char* signal;
    int code;
    const char* stall;
    const char* edit;
    const char* journalEnd;
    std::vector<UserRecord> (*after)();
};

// SIGTERM during the sync of a write-back: the step is whole, its journal
// line written, then the door ends. A hang-up during a held read ends the
// door as carrier loss once the read is back, with nothing written.
const EndCase kEndCases[] = {
    {"SIGTERM during a write-back's sync", "TERM", 143, "fsync", "u77\r",
     "ended, code 143: SIGTERM", UploadsWritten},
    {"SIGTERM during a move's read", "TERM", 143, "", "", "ended, code 143: SIGTERM", NoChange},
    {"a hang-up during a write-back's sync", "HUP", 1, "fsync", "u77\r",
     "ended, code 1: Carrier lost", UploadsWritten},
    {"a hang-up during a move's read", "HUP", 1, "", "", "ended, code 1: Carrier lost", NoChange},
};

TEST(ShareStall, AHangupOrSigtermDuringTheStallEndsTheDoorOnceTheCallIsBack) {
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.what);
        StallShare share;
        SKIP_WITHOUT_SHARE(share);
        StalledDoor door(share);
        ASSERT_TRUE(door.StartAtPrompt(c.edit));
        ASSERT_TRUE(door.HoldAMove(c.stall));
        E2e::Session& s = door.s;
        ASSERT_TRUE(E2e::RunScript(s, std::string("signal ") + c.signal + "\nexpect running\n"));
        // Anything but the one held call is answered from now on at once:
        // the door must not go on to the next command's calls.
        share.Answer();
        ASSERT_TRUE(E2e::PtyWaitExit(s.process, 3000)) << E2e::SessionDump(s);
        E2e::SessionPump(s, 0);
        EXPECT_EQ(s.process.exitCode, c.code);
        EXPECT_EQ(share.Users(), Bytes(c.after()));
        const std::string journal = share.Journal();
        EXPECT_NE(journal.find(c.journalEnd), std::string::npos) << journal;
        const bool written = c.after == UploadsWritten;
        EXPECT_EQ(journal.find("user 0 \"ANN\": Uploads") != std::string::npos, written) << journal;
    }
}

// A hang-up while every call of the share is slow (each held up 2.5 s):
// the door ends after the call in progress, not after the dozen calls the
// rest of the move would make, each as slow.
TEST(ShareStall, AHangupWhileEveryCallIsSlowEndsAfterTheCallInProgress) {
    StallShare share;
    SKIP_WITHOUT_SHARE(share);
    StalledDoor door(share);
    ASSERT_TRUE(door.StartAtPrompt());
    ASSERT_TRUE(door.HoldAMove("2500"));
    E2e::Session& s = door.s;
    const auto signalled = Clock::now();
    E2e::PtySignal(s.process, SIGHUP);
    // The end is said at once; the journal's end line, on the same slow
    // share, then takes its own calls.
    while (s.process.localBytes.find("Carrier lost") == std::string::npos && !s.process.exited &&
           MsSince(signalled) < 15000)
        E2e::SessionPump(s, 20);
    EXPECT_LT(MsSince(signalled), 5500) << "the door went on with the share's slow calls";
    share.Answer();
    ASSERT_TRUE(E2e::PtyWaitExit(s.process, 5000)) << E2e::SessionDump(s);
    E2e::SessionPump(s, 0);
    EXPECT_EQ(s.process.exitCode, 1);
    EXPECT_EQ(share.Users(), Bytes(Users()));
    EXPECT_NE(share.Journal().find("ended, code 1: Carrier lost"), std::string::npos)
        << share.Journal();
}

// A write the share took and then could not keep (its sync fails): the
// door ends as a failed write, and the journal never says it was made.
TEST(ShareStall, ASyncTheShareFailsEndsTheDoorBeforeTheJournalClaimsTheWrite) {
    StallShare share;
    SKIP_WITHOUT_SHARE(share);
    StalledDoor door(share);
    ASSERT_TRUE(door.StartAtPrompt("u77\r"));
    E2e::Session& s = door.s;
    share.Stall("fsync eio");
    ASSERT_TRUE(E2e::RunScript(s, "line \">\"\nexpect exit 101\n"));
    share.Answer();
    const std::string journal = share.Journal();
    EXPECT_EQ(journal.find("Uploads"), std::string::npos) << journal;
    EXPECT_NE(journal.find("ended, code 101: Runtime error 101: write of"), std::string::npos)
        << journal;
    EXPECT_NE(s.process.localBytes.find("Runtime error 101"), std::string::npos);
}

// A held call on Config.Ra, read before the door knows where Users.Bbs is,
// is not said: the notice names Users.Bbs. Config.Ra on the share, Users.Bbs
// on a local disk, the read held well past the two seconds; the door goes
// on once the share answers.
TEST(ShareStall, AHeldCallOnAnotherFileIsNotSaidAsUsersBbs) {
    StallShare share;
    SKIP_WITHOUT_SHARE(share);
    Fixtures::BbsFolder bbs({.users = Users(), .exitInfo = DoorE2e::RemoteCaller(100)});
    Fixtures::WriteConfigRa(share.backing + "/Config.Ra", {.systemPath = bbs.Dir() + "/"});
    share.Stall();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .env = {{"RA", share.mount}}}));
    const auto started = Clock::now();
    while (MsSince(started) < 3500) E2e::SessionPump(s, 20);
    EXPECT_FALSE(s.process.exited) << E2e::SessionDump(s);
    share.Answer();
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nline \"q\"\nexpect exit 0\n"));
    EXPECT_EQ(s.process.localBytes.find(kNotice), std::string::npos) << "said on the console";
    EXPECT_EQ(s.process.lineBytes.find(kNotice), std::string::npos) << "said to the caller";
    EXPECT_EQ(bbs.UsersBytes(), Bytes(Users()));
}

// A record another program holds on a FUSE share: the door's wait there is
// by tries, never in the queue (a FUSE server may grant a wait given up).
// The wait is said after a second and the edit lands once the holder lets
// go; a hold past the two-second bound is refused with the file as it was,
// and the door is left holding no lock: a try from elsewhere has it at once.
TEST(ShareStall, ALockHeldOnTheShareIsWaitedForByTriesWithinTheBound) {
    const char kWaiting[] = "Users.Bbs is locked by another program: waiting for it.";
    const char kRefused[] = "Users.Bbs is locked by another program: nothing done. Try again.";
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go after 1.5 s" : "held past the bound");
        StallShare share;
        SKIP_WITHOUT_SHARE(share);
        StalledDoor door(share);
        ASSERT_TRUE(door.StartAtPrompt("u77\r"));
        const std::string users = share.mount + "/Users.Bbs";
        const int node = BbsNode::Open(users);
        ASSERT_TRUE(BbsNode::Lock(node, F_WRLCK, 0, 158));
        const auto asked = Clock::now();
        ASSERT_TRUE(E2e::RunScript(door.s, "line \">\"\n"));
        ASSERT_TRUE(E2e::RunScript(door.s, std::string("expect row line 22 \"") + kWaiting +
                                               "\"\nexpect row local 22 \"" + kWaiting + "\"\n"));
        EXPECT_GE(MsSince(asked), 900) << "said before a second";
        if (letGo) {
            while (MsSince(asked) < 1500) E2e::SessionPump(door.s, 20);
            close(node);
            ASSERT_TRUE(E2e::RunScript(door.s, "expect screen line 9 5 \"BOB\"\nexpect row line 22 \"\"\n"));
            EXPECT_EQ(share.Users(), Bytes(UploadsWritten()));
        } else {
            ASSERT_TRUE(E2e::RunScript(door.s, std::string("expect row line 22 \"") + kRefused + "\"\n"));
            const long long refusedAfter = MsSince(asked);
            EXPECT_GE(refusedAfter, 1900) << "refused before the bound";
            EXPECT_LT(refusedAfter, 4000) << "the bound did not hold";
            EXPECT_EQ(share.Users(), Bytes(Users()));
            close(node);
            const int other = BbsNode::Open(users);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_len = 158;
            EXPECT_EQ(fcntl(other, F_OFD_SETLK, &fl), 0) << "the door was left holding the record";
            close(other);
        }
        ASSERT_TRUE(E2e::RunScript(door.s, "line \"q\"\nexpect exit 0\n"));
        EXPECT_EQ(share.Users(), Bytes(UploadsWritten()));
    }
}

// The same on a real share that a network cut stops (scripts/test-cluster
// runs it): KIVRA_SHARE_CUT_FOLDER, a folder on the share; KIVRA_SHARE_CUT
// and KIVRA_SHARE_MEND, the shell commands that cut this machine off the
// share's servers and let it back; KIVRA_SHARE_CUT_VIEW, the same folder as
// another machine's mount shows it, where Users.Bbs is checked byte for
// byte once the door is done. A write-back is in flight when the cut
// comes; the notice must come on both screens and go once the share
// answers, and the edit land whole. Skipped where the variables are unset.
TEST(ShareStall, ANetworkCutIsSaidOnRow22AndTakenOffWhenTheShareAnswers) {
    const char* folder = std::getenv("KIVRA_SHARE_CUT_FOLDER");
    const char* cut = std::getenv("KIVRA_SHARE_CUT");
    const char* mend = std::getenv("KIVRA_SHARE_MEND");
    const char* view = std::getenv("KIVRA_SHARE_CUT_VIEW");
    if (!folder || !cut || !mend || !view)
        GTEST_SKIP() << "KIVRA_SHARE_CUT_FOLDER, KIVRA_SHARE_CUT, KIVRA_SHARE_MEND, KIVRA_SHARE_CUT_VIEW unset";
    const std::string share = folder;
    Fixtures::WriteFileBytes(share + "/Users.Bbs", Bytes(Users()));
    Fixtures::BbsFolder bbs({.writeUsers = false, .systemPath = share + "/", .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}}));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nline \"u77\\r\"\nexpect line $prompt\n"));
    E2e::SessionPump(s, 100);
    ASSERT_EQ(std::system(cut), 0) << cut;
    const auto stalled = Clock::now();
    ASSERT_TRUE(E2e::RunScript(s, "line \">\"\n"));
    const bool said = NoticeOnBothScreens(s, 8000);
    const long long saidAfter = MsSince(stalled);
    E2e::SessionPump(s, 1000);
    ASSERT_EQ(std::system(mend), 0) << mend;
    ASSERT_TRUE(said) << E2e::SessionDump(s);
    EXPECT_GE(saidAfter, 1900) << "the notice came before two seconds";
    std::printf("ShareStall: the notice after %lld ms of the cut\n", saidAfter);
    const auto mended = Clock::now();
    ASSERT_TRUE(E2e::RunScript(s, kNoticeGoneOnTheNextRecord)) << E2e::SessionDump(s);
    std::printf("ShareStall: taken off %lld ms after the share was let back\n", MsSince(mended));
    ASSERT_TRUE(E2e::RunScript(s, "line \"q\"\nexpect exit 0\n"));
    EXPECT_EQ(Fixtures::ReadFileBytes(std::string(view) + "/Users.Bbs"), Bytes(UploadsWritten()));
    EXPECT_EQ(Fixtures::ReadFileBytes(share + "/Users.Bbs"), Bytes(UploadsWritten()));
}

}  // namespace
