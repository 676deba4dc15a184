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
    int column, row;       // where the caller's cursor waits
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
    // The wait is the one the case names: the cursor stands where it asks.
    int column = 0, row = 0;
    E2e::ScreenCursor(E2e::SessionScreen(s, remote ? E2e::Side::Line : E2e::Side::Local), column, row);
    EXPECT_EQ(column, w.column);
    EXPECT_EQ(row, w.row);
    E2e::RunScript(s, std::string(how == HangUp::Sighup ? "signal HUP" : "hangup") + R"(
        expect exit 1
        expect local "Carrier lost"
        expect settings restored
    )");
    EXPECT_EQ(s.process.termSignal, 0);
    EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(w.writesBack));
}

const Wait kCommandKey{"the command key", "", false, 37, 20};

const Wait kEditors[] = {
    {"name", "n", false, 9, 5},
    {"location", "l", false, 13, 6},
    {"password", "p", false, 13, 7},
    {"business phone", "b", false, 18, 8},
    {"home phone", "h", false, 18, 9},
    {"screen length", "z", false, 20, 10},
    {"security", "s", false, 61, 9},
    {"uploads", "u", false, 44, 12},
    {"downloads", "d", false, 44, 13},
    {"today K", "t", false, 44, 14},
    {"credit", "c", false, 44, 15},
    {"times called", "a", false, 44, 16},
    {"uploads K", "i", false, 73, 12},
    {"downloads K", "j", false, 73, 13},
    {"elapsed", "e", false, 73, 14},
    {"pending", "o", false, 73, 15},
    {"last password change", "v", false, 75, 16},
    {"flag-set letter", "f", false, 50, 20},
    {"flags", "fb", false, 58, 6},
    {"a number typed over, then refused and asked again", "u1 2\r", false, 44, 12},
};

const Wait kQuestions[] = {
    {"G's user number", "g", true, 54, 20},
    {"search item", "$", true, 43, 20},
    {"search number", "$s", true, 42, 20},
    {"search comparison", "$s100\r", true, 42, 20},
    {"search text", "$n", true, 42, 20},
    {"search flag-set letter", "$f", true, 55, 20},
    {"search flag mask", "$fa", true, 40, 20},
    {"search And/Not", "$faX\r", true, 51, 20},
    {"search date choice", "$*", true, 78, 20},
    {"search date 1", "$*1", true, 37, 20},
    {"search date 2", "$*401-01-90", true, 37, 20},
    {"search On/Off", "$3", true, 57, 20},
    {"search comparison after a refused key", "$s7\rx", true, 41, 20},
    {"report search item", "r", true, 43, 20},
    {"report item", "rq", true, 43, 20},
    {"report flag-set letter", "rqf", true, 55, 20},
    {"second search item", "$3" "1", true, 43, 20},
};

const Wait kExtras[] = {
    {"macro name", "m", false, 51, 20},
    {"macro name half typed", "mRai", false, 54, 20},
    {"info file's key wait", "x", false, 18, 3},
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
