// A caller who leaves the door idle: warned on row 22 of both screens
// shortly before the limit, without the cursor leaving the place the wait
// types at; then the door ends as "Q" ends it (the record on the form
// written back, both screens cleared, exit 0). Any key from either side
// starts the time again. KIVRA_IDLE_TIMEOUT sets the limit, 0 is none, and
// the sysop at the console in local mode is never timed out.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/faults_session.h"
#include "tests/e2e/live_steps.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .security = 10});

std::string Warning(int seconds) {
    return "Inactive: press a key within " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") + " or the door saves and quits.";
}

bool StartIdle(E2e::Session& s, const BbsFolder& bbs, const char* seconds) {
    s.names["warning"] = Warning(std::stoi(seconds) / 2);
    return DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .env = {{"KIVRA_IDLE_TIMEOUT", seconds}}});
}

TEST(IdleCaller, IsWarnedThenEndedAsQEndsTheDoor) {
    BbsFolder bbs({.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(StartIdle(s, bbs, "2"));
    RunScript(s, R"(
        expect line $prompt
        line "0"
        expect line $prompt
        # Half-way, a second before the end: the warning, the cursors put
        # back at the prompt, no colour sent.
        expect line next "\e[s\e[22;1f\e[K" $warning "\e[u"
        expect screen local 1 22 $warning
        expect screen line 1 22 $warning
        expect cursor local 37 20
        expect cursor line 37 20
        expect exit 0
        expect blank line
        expect blank local
        expect record 0 Attribute "1"
        expect record 0 Name "JOHN SMITH"
        expect settings restored
        expect line settings restored
    )");
    const std::string& line = s.process.lineBytes;
    ASSERT_GE(line.size(), 4u);
    EXPECT_EQ(E2e::EscapeBytes(line.substr(line.size() - 4)), "\\e[2J") << "as Q ends it";
}

// A limit under two minutes is warned of half-way through, where a minute's
// lead would come too early: with 90 seconds, after 45, saying 45 seconds.
TEST(IdleCaller, UnderTwoMinutesTheWarningComesHalfWay) {
    BbsFolder bbs({.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(StartIdle(s, bbs, "90"));
    RunScript(s, R"(
        timeout 60000
        expect line $prompt
        expect screen line 1 22 $warning
        line "q"
        expect exit 0
    )");
}

// With a limit of 4 seconds: warned at 2, each key well past the time the
// door would have ended without it.
TEST(IdleCaller, AnyKeyFromEitherSideStartsTheTimeAgain) {
    BbsFolder bbs({.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(StartIdle(s, bbs, "4"));
    RunScript(s, R"(
        timeout 8000
        expect line $prompt
        expect screen line 1 22 $warning
        line "k"
        # The warning goes with the key, the cursor staying where it is.
        expect line "\e[s\e[22;1f\e[K\e[u"
        expect row line 22 ""
        expect row local 22 ""
        expect line $prompt
        sleep 2500
        expect running
        expect screen local 1 22 $warning
        local "k"
        expect row local 22 ""
        sleep 2500
        expect running
        expect exit 0
        expect users unchanged
    )");
}

// In a field editor too: the text half typed is not the field's yet and is
// not stored, the record as it stood on the form is.
TEST(IdleCaller, InAFieldEditorTheHalfTypedTextIsNotKept) {
    BbsFolder bbs({.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(StartIdle(s, bbs, "2"));
    RunScript(s, R"(
        expect line $prompt
        line "3"
        expect line $prompt
        line "nXY"
        expect screen line 9 5 "XYHN SMITH"
        expect screen line 1 22 $warning
        expect cursor line 11 5
        expect cursor local 11 5
        expect exit 0
        expect record 0 Name "JOHN SMITH"
        expect record 0 Attribute "8"
    )");
}

// Every other kind of wait: a question of the search, G's user number, the
// macro name, the info file's key wait. Each ends in order, with the record
// on the form written back.
TEST(IdleCaller, EveryKindOfWaitEndsInOrder) {
    const char* const waits[] = {"$", "g", "m", "x", "fb"};
    for (const char* keys : waits) {
        SCOPED_TRACE(keys);
        FaultsE2e::Bbs bbs;
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(
            s, bbs.folder,
            {.args = {"1"}, .env = {{"KIVRA_IDLE_TIMEOUT", "2"}}, .program = bbs.door}));
        ASSERT_TRUE(RunScript(s, "timeout 15000"));
        ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
        RunScript(s, "line " + FaultsE2e::Quoted(keys) + "\nexpect exit 0\n");
        EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(true));
    }
}

TEST(IdleLimits, TheConsoleInLocalModeAndALimitOfZeroNeverEnd) {
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "a caller and KIVRA_IDLE_TIMEOUT=0" : "the console");
        BbsFolder bbs({.users = {kJohn},
                       .exitInfo = remote ? std::optional(DoorE2e::RemoteCaller()) : std::nullopt});
        E2e::Session s;
        const std::vector<std::pair<std::string, std::string>> env = {
            {"KIVRA_IDLE_TIMEOUT", remote ? "0" : "1"}};
        ASSERT_TRUE(remote ? DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .env = env})
                           : DoorE2e::StartLocal(s, bbs, {.env = env}));
        RunScript(s, R"(
            expect local $localprompt
            sleep 1500
            expect running
            expect row local 22 ""
            local "q"
            expect exit 0
        )");
    }
}

// The idle end's wait for a record a node holds: it lasts, and ends as the
// lock or the line does. Freed after 10 seconds, the record is written and
// the door ends with 0; a hang-up during the wait is a lost carrier within
// about a second, the edit not written.
TEST(IdleEndLockWait, EndsAsTheLockOrTheLineDoes) {
    struct Case {
        const char* what;
        std::string whileWaiting;
        bool written;
    } const cases[] = {
        {"the lock freed after 10 seconds",
         "sleep 10000\nexpect running\n!letgo\ntimeout 1500\nexpect exit 0\n", true},
        {"a hang-up during the wait", "sleep 500\nhangup\ntimeout 1500\nexpect exit 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultsE2e::Bbs bbs;
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(
            s, bbs.folder, {.args = {"1"}, .env = {{"KIVRA_IDLE_TIMEOUT", "2"}}, .program = bbs.door}));
        ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
        LiveSteps::Hold(bbs.folder, 1);
        const std::string waiting = "Users.Bbs is locked: the door writes this user before it ends.";
        const bool ok = E2e::RunScript(s, "timeout 8000\nexpect row line 22 \"" + waiting + "\"\n");
        // The script's part after "!letgo" runs once the node let go.
        const std::size_t cut = c.whileWaiting.find("!letgo\n");
        if (ok) E2e::RunScript(s, c.whileWaiting.substr(0, cut));
        LiveSteps::LetGo();
        if (ok && cut != std::string::npos) E2e::RunScript(s, c.whileWaiting.substr(cut + 7));
        EXPECT_EQ(bbs.folder.UsersBytes(), FaultsE2e::UsersAfterWriteBack(c.written));
    }
}

}  // namespace
