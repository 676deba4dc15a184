// The caller hangs up at every kind of wait the door has: the command key,
// every field editor, the flag-set letter and the flags, the user number of
// "G", each question of the search and the report, the macro name and the
// info file's key wait. Before it, one edit was written back by a move and
// a second is held on the form. Every case ends with "Carrier lost", exit
// code 1, the console as it was, and Users.Bbs exactly as after the last
// write-back: the held edit is there only when the command that was
// waiting wrote the record back before it asked ("$", "R", "G").
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/e2e/faults_session.h"

namespace {

struct Wait {
    const char* what;
    const char* keys;      // from the command prompt into the wait
    bool writesBack;       // the command wrote the record back first
};

enum class HangUp { Line, Sighup };

void HangUpAt(const Wait& w, HangUp how, bool remote = true) {
    SCOPED_TRACE(std::string(w.what) + (how == HangUp::Sighup ? ", SIGHUP" : ", line dropped") +
                 (remote ? "" : ", at the console"));
    FaultsE2e::Bbs bbs(remote);
    E2e::Session s;
    ASSERT_TRUE(FaultsE2e::Start(s, bbs, remote));
    const std::string side = remote ? "line" : "local";
    ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, side));
    if (*w.keys) {
        ASSERT_TRUE(E2e::RunScript(s, side + " " + FaultsE2e::Quoted(w.keys) + "\n"));
    }
    FaultsE2e::WaitQuiet(s);
    ASSERT_FALSE(s.process.exited) << "the door ended before the hang-up";
    E2e::RunScript(s, std::string(how == HangUp::Sighup ? "signal HUP" : "hangup") + R"(
        expect exit 1
        expect local "Carrier lost"
        expect settings restored
    )");
    EXPECT_EQ(s.process.termSignal, 0);
    EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(w.writesBack));
}

const Wait kCommandKey{"the command key", "", false};

const Wait kEditors[] = {
    {"name", "n", false},          {"location", "l", false},   {"password", "p", false},
    {"business phone", "b", false}, {"home phone", "h", false}, {"screen length", "z", false},
    {"security", "s", false},       {"uploads", "u", false},    {"downloads", "d", false},
    {"today K", "t", false},        {"credit", "c", false},     {"times called", "a", false},
    {"uploads K", "i", false},      {"downloads K", "j", false}, {"elapsed", "e", false},
    {"pending", "o", false},        {"last password change", "v", false},
    {"flag-set letter", "f", false}, {"flags", "fb", false},
    {"a number typed over, then refused and asked again", "u1 2\r", false},
};

const Wait kQuestions[] = {
    {"G's user number", "g", true},
    {"search item", "$", true},
    {"search number", "$s", true},
    {"search comparison", "$s100\r", true},
    {"search text", "$n", true},
    {"search flag-set letter", "$f", true},
    {"search flag mask", "$fa", true},
    {"search And/Not", "$faX\r", true},
    {"search date choice", "$*", true},
    {"search date 1", "$*1", true},
    {"search date 2", "$*401-01-90", true},
    {"search On/Off", "$3", true},
    {"search comparison after a refused key", "$s7\rx", true},
    {"report search item", "r", true},
    {"report item", "rq", true},
    {"report flag-set letter", "rqf", true},
    {"second search item", "$3" "1", true},
};

const Wait kExtras[] = {
    {"macro name", "m", false},
    {"macro name half typed", "mRai", false},
    {"info file's key wait", "x", false},
};

TEST(CarrierFaults, AtTheCommandKey) {
    HangUpAt(kCommandKey, HangUp::Line);
    HangUpAt(kCommandKey, HangUp::Sighup);
    HangUpAt(kCommandKey, HangUp::Sighup, false);
}

TEST(CarrierFaults, InEveryEditor) {
    for (const Wait& w : kEditors) HangUpAt(w, HangUp::Line);
    HangUpAt(kEditors[0], HangUp::Sighup);
    HangUpAt(kEditors[0], HangUp::Sighup, false);
}

TEST(CarrierFaults, AtEveryQuestionOfGotoSearchAndReport) {
    for (const Wait& w : kQuestions) HangUpAt(w, HangUp::Line);
    HangUpAt(kQuestions[3], HangUp::Sighup);
}

TEST(CarrierFaults, AtTheMacroNameAndTheInfoFilesKeyWait) {
    for (const Wait& w : kExtras) HangUpAt(w, HangUp::Line);
    for (const Wait& w : kExtras) HangUpAt(w, HangUp::Sighup);
    HangUpAt(kExtras[0], HangUp::Sighup, false);
}

}  // namespace
