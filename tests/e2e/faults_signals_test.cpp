// SIGHUP, SIGTERM and SIGINT at any point of a run: during start-up (at a
// sweep of moments from the spawn on, while the console is set up and the
// form is drawn) and at each kind of wait, with a caller and at the
// console. Whatever the moment, the console's terminal settings are given
// back as they were, the door ends by the signal's rule (a hang-up is a
// lost carrier, exit 1; SIGTERM and SIGINT end it with 128 + n), never by
// a crash, and Users.Bbs is as after the last write-back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include "tests/e2e/faults_session.h"

namespace {

struct Sig {
    const char* name;
    int number;
    int code;
};
const Sig kSignals[] = {{"HUP", SIGHUP, 1}, {"TERM", SIGTERM, 143}, {"INT", SIGINT, 130}};

// A signal that comes before the door has installed its handlers ends it
// by the signal's default, before it has touched the console.
bool EndedByTheRule(const E2e::PtyProcess& p, const Sig& sig, bool early) {
    if (p.exitCode == sig.code && (sig.number == SIGHUP ? p.termSignal == 0 : true)) return true;
    return early && sig.number == SIGHUP && p.termSignal == SIGHUP;
}

void SignalDuringStartUp(const Sig& sig) {
    for (bool remote : {true, false}) {
        for (int micros = 0; micros <= 12000; micros += micros < 2000 ? 250 : 1000) {
            SCOPED_TRACE(std::string(sig.name) + (remote ? " with a caller" : " at the console") +
                         " after " + std::to_string(micros) + " us");
            FaultsE2e::Bbs bbs(remote);
            E2e::Session s;
            ASSERT_TRUE(FaultsE2e::Start(s, bbs, remote));
            std::this_thread::sleep_for(std::chrono::microseconds(micros));
            E2e::PtySignal(s.process, sig.number);
            ASSERT_TRUE(E2e::PtyWaitExit(s.process, 5000));
            E2e::SessionPump(s, 0);
            EXPECT_TRUE(EndedByTheRule(s.process, sig, true))
                << "exit " << s.process.exitCode << ", signal " << s.process.termSignal;
            termios after;
            ASSERT_TRUE(E2e::PtyLocalSettings(s.process, after));
            EXPECT_EQ(E2e::TermiosDifference(s.process.localSettingsBefore, after), "");
            EXPECT_EQ(bbs.folder.UsersBytes(), s.usersAtStart);
        }
    }
}

TEST(SignalFaults, HupDuringStartUp) { SignalDuringStartUp(kSignals[0]); }
TEST(SignalFaults, TermDuringStartUp) { SignalDuringStartUp(kSignals[1]); }
TEST(SignalFaults, IntDuringStartUp) { SignalDuringStartUp(kSignals[2]); }

struct Wait {
    const char* what;
    const char* keys;
    bool writesBack;
};

const Wait kWaits[] = {
    {"the command key", "", false},  {"the name editor", "n", false},
    {"a number editor", "u12", false}, {"the flag-set letter", "f", false},
    {"G's user number", "g", true},  {"a search question", "$s100\r", true},
    {"a report item", "rq", true},   {"the macro name", "m", false},
    {"the info file's key wait", "x", false},
};

void SignalAtEveryKindOfWait(const Sig& sig) {
    for (bool remote : {true, false}) {
        for (const Wait& w : kWaits) {
            SCOPED_TRACE(std::string(sig.name) + " at " + w.what +
                         (remote ? " with a caller" : " at the console"));
            FaultsE2e::Bbs bbs(remote);
            E2e::Session s;
            ASSERT_TRUE(FaultsE2e::Start(s, bbs, remote));
            const std::string side = remote ? "line" : "local";
            ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, side));
            if (*w.keys) {
                ASSERT_TRUE(E2e::RunScript(s, side + " " + FaultsE2e::Quoted(w.keys) + "\n"));
            }
            FaultsE2e::WaitQuiet(s);
            ASSERT_FALSE(s.process.exited);
            E2e::RunScript(s, "expect settings raw\nsignal " + std::string(sig.name) +
                                  "\nexpect exit " + std::to_string(sig.code) +
                                  "\nexpect settings restored\n");
            EXPECT_TRUE(EndedByTheRule(s.process, sig, false));
            if (sig.number == SIGHUP) {
                EXPECT_NE(s.process.localBytes.find("Carrier lost"), std::string::npos);
            }
            EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(w.writesBack));
        }
    }
}

TEST(SignalFaults, HupAtEveryKindOfWait) { SignalAtEveryKindOfWait(kSignals[0]); }
TEST(SignalFaults, TermAtEveryKindOfWait) { SignalAtEveryKindOfWait(kSignals[1]); }
TEST(SignalFaults, IntAtEveryKindOfWait) { SignalAtEveryKindOfWait(kSignals[2]); }

}  // namespace
