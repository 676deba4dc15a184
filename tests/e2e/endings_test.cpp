// However the run ends, the sysop's terminal is left as it was found: raw
// mode while the door runs, the saved settings back after "q", a fatal
// error, a run-time I/O error, a hang-up and each of the signals a BBS or a
// sysop may send.
#include <gtest/gtest.h>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::BbsSpec;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .security = 10});

struct Ending {
    const char* what;
    BbsSpec spec;
    bool remote;
    bool reachesPrompt;     // the door gets as far as the command prompt
    const char* steps;      // run at the prompt (or at once)
    int code;
    const char* message;    // on the console, "" for none to check
};

TEST(Endings, TheConsoleSettingsAreRestoredEveryWay) {
    const BbsSpec local{.users = {kJohn}};
    const BbsSpec remote{.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()};
    const Ending endings[] = {
        {"q on the console", local, false, true, "local \"q\"", 0, ""},
        {"q from the caller", remote, true, true, "line \"q\"", 0, ""},
        {"fatal error: no Users.Bbs", {.writeUsers = false}, false, false, "", 4,
         "Users.Bbs Not found in path pointed to by Config.Ra"},
        {"run-time I/O error: a short ExitInfo.Bbs",
         {.exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .size = 300}}, false, false, "",
         100, ""},
        {"the caller hangs up", remote, true, true, "hangup", 1, "Carrier lost"},
        {"SIGHUP", local, false, true, "signal HUP", 1, "Carrier lost"},
        {"SIGHUP with a caller", remote, true, true, "signal HUP", 1, "Carrier lost"},
        {"SIGTERM", local, false, true, "signal TERM", 143, ""},
        {"SIGINT", remote, true, true, "signal INT", 130, ""},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        BbsFolder bbs(e.spec);
        E2e::Session s;
        ASSERT_TRUE(e.remote ? DoorE2e::StartRemote(s, bbs) : DoorE2e::StartLocal(s, bbs));
        std::string script;
        if (e.reachesPrompt) script += "wait local $localprompt\nexpect settings raw\n";
        script += std::string(e.steps) + "\nexpect exit " + std::to_string(e.code) + "\n";
        if (*e.message) script += "expect local \"" + std::string(e.message) + "\"\n";
        script += "expect settings restored\n";
        if (e.spec.writeUsers) script += "expect users unchanged\n";
        RunScript(s, script);
    }
}

// A BBS may run the door with no console at all: standard input at its end
// from the start. The door must neither end nor spin on it, and serves the
// caller as usual.
TEST(Endings, NoConsoleInputStillServesTheCaller) {
    BbsFolder bbs({.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs, {.args = {"1"}, .localInput = E2e::LocalInput::DevNull}));
    RunScript(s, R"(
        expect line $prompt
        expect running
        line "k"
        expect line next "k" $prompt
        line "q"
        expect exit 0
    )");
}

}  // namespace
