// A caller whose terminal stops reading, on a pseudo-terminal and on a TCP
// socket, and a caller whose TCP peer is gone without a word: he edits and
// types moves while nothing of the door's output reaches him. The door
// never waits on his line: the console keeps working (its keys, its
// screen), the caller whose line takes nothing for the idle limit is ended
// as an idle caller (the record written back, the journal says so, exit 0),
// the sysop's Q ends it at once, with no limit the door waits on, and once
// the caller reads again his screen is drawn whole. A peer gone without a
// word is the same case: the idle end frees the node within the limit.
// Users.Bbs is checked byte for byte in every case.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/faults_session.h"
#include "tests/e2e/live_steps.h"
#include "tests/support/dead_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

// How the caller is on line.
enum class Line { Pty, Tcp, DeadPeer };

struct StallCase {
    const char* what;
    Line line;
    const char* idleLimit;
    std::string script;          // after the caller stopped reading and typed
    std::vector<UserRecord> after;
    const char* journal;         // a journal line holds this; empty: not looked for
    long long atMostMs;          // from the caller's last key to the door's end; 0: not timed
};

std::vector<UserRecord> UsersWith(const std::function<void(std::vector<UserRecord>&)>& change) {
    std::vector<UserRecord> users = FaultsE2e::Users();
    users[0].Name.AssignPadded("EDITED1");
    change(users);
    return users;
}

// The caller's blind typing: moves there and back, the record on the form
// written back by the first, the info view and back (the whole form drawn
// again each time), then an edit no one wrote back yet. Far more output
// than the line, a TCP connection's buffers and the door's bound hold.
const std::string kBlindTyping = [] {
    std::string keys;
    for (int i = 0; i < 200; ++i) keys += "><";
    for (int i = 0; i < 300; ++i) keys += "x ";
    return keys + "lSTALLED\r";
}();

const auto kStalledEdit = UsersWith([](auto& u) {
    u[1].Name.AssignPadded("UNSAVED");
    u[1].Location.AssignPadded("STALLED");
});

std::string JournalText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void RunStallCase(const StallCase& c) {
    SCOPED_TRACE(c.what);
    std::string why;
    if (c.line == Line::DeadPeer && !DeadPeer::CanMakeDeadPeers(why)) {
        std::cout << "[ SKIPPED  ] " << c.what << ": " << why << "\n";
        return;
    }
    FaultsE2e::Bbs bbs;
    const std::string journal = bbs.folder.Path("kivra.journal");
    E2e::DoorOptions options{.args = {"1"},
                             .env = {{"KIVRA_JOURNAL", journal}, {"KIVRA_IDLE_TIMEOUT", c.idleLimit}},
                             .program = bbs.door};
    E2e::Session s;
    DeadPeer::Net net;
    int door = -1, caller = -1;
    if (c.line == Line::Pty) {
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs.folder, options));
    } else {
        ASSERT_TRUE(c.line == Line::Tcp ? DeadPeer::TcpPair(door, caller) : net.Make(door, caller)) << net.failure;
        fcntl(caller, F_SETFL, O_NONBLOCK);
        options.env.push_back({"KIVRA_PORT", "fd:" + std::to_string(door)});
        options.inheritFds = {door};
        DoorE2e::NameDoorBytes(s);
        const bool started = E2e::StartDoor(s, bbs.folder, options);
        close(door);  // the door's now, as a BBS hands it over
        s.process.lineMaster = caller;  // the session's caller's side
        ASSERT_TRUE(started);
    }
    ASSERT_TRUE(E2e::RunScript(s, "timeout 10000"));
    ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
    if (c.line == Line::DeadPeer) {
        ASSERT_TRUE(net.Cut()) << "nftables refused the rule that drops every packet";
    } else {
        ASSERT_TRUE(E2e::RunScript(s, "line stops reading\nline " + FaultsE2e::Quoted(kBlindTyping)));
    }
    const auto lastKey = Clock::now();
    if (!E2e::RunScript(s, c.script)) return;
    if (c.atMostMs > 0 && s.process.exited) {
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastKey).count(),
                  c.atMostMs);
    }
    LiveSteps::ExpectUsersBbs(bbs.folder, c.after);
    if (*c.journal) {
        const std::string text = JournalText(journal);
        EXPECT_NE(text.find(c.journal), std::string::npos) << "the journal:\n" << text;
    }
}

TEST(CallerStall, TheDoorIsNeverHeldByACallerWhoReadsNothing) {
    const StallCase cases[] = {
        {"a caller on a pseudo-terminal who reads nothing is ended as an idle caller within the limit",
         Line::Pty, "3",
         // The console is served meanwhile: the caller's typing shows there.
         "expect screen local 13 6 \"STALLED\"\nexpect screen local 1 22 \"Inactive: press a key\"\n"
         "expect exit 0\nexpect blank local\nexpect settings restored\nexpect line settings restored\n",
         kStalledEdit, "idle caller ended: the record written", 3000 + 4000},

        {"the same on a telnet socket", Line::Tcp, "3",
         "expect screen local 13 6 \"STALLED\"\nexpect exit 0\nexpect blank local\n", kStalledEdit,
         "idle caller ended: the record written", 3000 + 4000},

        {"with no idle limit the door waits on, and the console's keys and Q write and end it",
         Line::Pty, "0",
         "expect screen local 13 6 \"STALLED\"\nsleep 4000\nexpect running\n"
         "local \"lSYSOP  \\r\"\nexpect screen local 13 6 \"SYSOP   \"\nlocal \"q\"\nexpect exit 0\n"
         "expect blank local\nexpect line settings restored\n",
         UsersWith([](auto& u) {
             u[1].Name.AssignPadded("UNSAVED");
             u[1].Location.AssignPadded("SYSOP");
         }),
         "", 0},

        {"the console's Q during the stall on a telnet socket", Line::Tcp, "30",
         "expect screen local 13 6 \"STALLED\"\nlocal \"q\"\nexpect exit 0\n", kStalledEdit, "", 4000},

        {"a caller who reads again gets his screen drawn whole, at the record on the form", Line::Pty, "0",
         "expect screen local 13 6 \"STALLED\"\nline reads again\n"
         "expect screen line 13 6 \"STALLED\"\nexpect screen line 9 5 \"UNSAVED\"\n"
         // Every value whole, where the console (whose own drawing stops
         // for keys typed ahead) still shows some slots empty.
         "expect screen line 61 9 \"   20\"\nexpect screen line 61 18 \"    1\"\n"
         "expect screen line 13 7 \"\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0 \"\n"
         "expect screen line 24 12 \"OFF\"\nexpect screen line 44 16 \"    0\"\n"
         "expect screen line 28 20 \"Command?\"\nexpect cursor line 37 20\nline \"q\"\nexpect exit 0\n",
         kStalledEdit, "", 0},

        {"a telnet caller whose peer is gone without a word is ended as an idle caller within the limit",
         Line::DeadPeer, "3", "expect exit 0\nexpect blank local\n",
         UsersWith([](auto& u) { u[1].Name.AssignPadded("UNSAVED"); }), "idle caller ended: the record written",
         3000 + 4000},
    };
    for (const StallCase& c : cases) RunStallCase(c);
}

}  // namespace
