// However the run ends, the sysop's terminal and the caller's line are left
// as they were found: raw mode while the door runs, the saved settings
// back after "q", a fatal error, a run-time I/O error, a hang-up and each
// of the signals a BBS or a sysop may send; the console's colour back to
// the terminal's default, the caller's bytes as they always were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::BbsSpec;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .security = 10});

// The colour a terminal is left in: the last SGR sequence among its bytes,
// "" when there is none.
std::string LastColour(const std::string& bytes) {
    static const std::regex kSgr("\x1b\\[[0-9;]*m");
    std::string last;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kSgr);
         it != std::sregex_iterator(); ++it)
        last = it->str();
    return last;
}

// A console the door drew on in its colours ends in the default colour.
void ExpectConsoleColourReset(const E2e::Session& s) {
    const std::string last = LastColour(s.process.localBytes);
    if (!last.empty()) {
        EXPECT_EQ(E2e::EscapeBytes(last), "\\e[0m");
    }
}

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
        ExpectConsoleColourReset(s);
        if (*e.message) {
            const std::string& bytes = s.process.localBytes;
            const std::size_t end = bytes.find('\r', bytes.find(e.message));
            EXPECT_EQ(E2e::EscapeBytes(bytes.substr(end)), "\\r\\n") << "the message's one line end, last";
        }
    }
}

// The BBS gets its port back with the settings it had, HUPCL among them:
// one that hangs up by closing the port must still drop DTR. The caller's
// bytes end as they always did: the console's colour reset is not his.
TEST(Endings, TheCallersLineIsGivenBackAsFoundEveryWay) {
    const BbsSpec remote{.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()};
    const BbsSpec noUsers{.writeUsers = false, .exitInfo = DoorE2e::RemoteCaller()};
    struct LineEnding {
        const char* what;
        BbsSpec spec;
        bool shortConfig;       // a run-time I/O error once the line is open
        bool reachesPrompt;
        const char* steps;
        int code;
    };
    const LineEnding endings[] = {
        {"q from the caller", remote, false, true, "line \"q\"", 0},
        {"q on the console", remote, false, true, "local \"q\"", 0},
        {"fatal error: no Users.Bbs", noUsers, false, false, "", 4},
        {"run-time I/O error: a short Config.Ra", remote, true, false, "", 100},
        {"SIGHUP", remote, false, true, "signal HUP", 1},
        {"SIGTERM", remote, false, true, "signal TERM", 143},
        {"SIGINT", remote, false, true, "signal INT", 130},
        {"SIGQUIT", remote, false, true, "signal QUIT", 131},
    };
    for (const LineEnding& e : endings) {
        SCOPED_TRACE(e.what);
        BbsFolder bbs(e.spec);
        if (e.shortConfig) {
            ASSERT_EQ(truncate(bbs.Path("Config.Ra").c_str(), 1000), 0);
        }
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        ASSERT_NE(s.process.lineSettingsBefore.c_cflag & HUPCL, 0u) << "a line as a BBS leaves it";
        std::string script;
        if (e.reachesPrompt) script += "wait line $prompt\nexpect line settings raw\n";
        script += std::string(e.steps) + "\nexpect exit " + std::to_string(e.code) + "\n";
        script += "expect line settings restored\nexpect settings restored\n";
        if (e.spec.writeUsers) script += "expect users unchanged\n";
        RunScript(s, script);
        ExpectConsoleColourReset(s);
        EXPECT_EQ(s.process.lineBytes.find("\x1b[0m"), std::string::npos);
        if (e.code == 0) {
            const std::string& line = s.process.lineBytes;
            ASSERT_GE(line.size(), 4u);
            EXPECT_EQ(E2e::EscapeBytes(line.substr(line.size() - 4)), "\\e[2J")
                << "the caller's last bytes are the clear";
        }
    }
}

// A terminal of today keeps the colour it was last sent, where a BBS
// terminal is taken over by the BBS: a UTF-8 caller, chosen or found out,
// gets the reset after the door's last bytes at every end while his line
// is up. A code page 437 caller's bytes end with the clear, as above.
TEST(Endings, AUtf8CallersColourIsResetAfterTheLastClearEveryWay) {
    const BbsSpec remote{.users = {kJohn}, .exitInfo = DoorE2e::RemoteCaller()};
    const BbsSpec noUsers{.writeUsers = false, .exitInfo = DoorE2e::RemoteCaller()};
    struct Utf8Ending {
        const char* what;
        BbsSpec spec;
        const char* setting;    // KIVRA_CALLER_CHARSET
        bool reachesPrompt;
        const char* steps;
        int code;
        const char* lastBytes;  // what the caller receives last
    };
    const Utf8Ending endings[] = {
        {"q", remote, "utf-8", true, "line \"q\"", 0, "\x1b[2J\x1b[H\x1b[0m"},
        {"q, the terminal found out", remote, "auto", true, "line \"q\"", 0, "\x1b[2J\x1b[H\x1b[0m"},
        {"q on the console", remote, "utf-8", true, "local \"q\"", 0, "\x1b[2J\x1b[H\x1b[0m"},
        {"the idle end", remote, "utf-8", true, "timeout 8000", 0, "\x1b[2J\x1b[H\x1b[0m"},
        {"fatal error: no Users.Bbs", noUsers, "utf-8", false, "", 4, "\x1b[0m"},
        {"SIGTERM", remote, "utf-8", true, "signal TERM", 143, "\x1b[0m"},
    };
    for (const Utf8Ending& e : endings) {
        SCOPED_TRACE(e.what);
        BbsFolder bbs(e.spec);
        E2e::Session s;
        E2e::DoorOptions options{.args = {"1"},
                                 .env = {{"KIVRA_CALLER_CHARSET", e.setting}},
                                 .callerCharset = E2e::Charset::Utf8,
                                 .callerAnswers = true};
        if (std::string(e.what) == "the idle end") options.env.push_back({"KIVRA_IDLE_TIMEOUT", "2"});
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
        std::string script;
        if (e.reachesPrompt) script += "wait line $prompt\n";
        script += std::string(e.steps) + "\nexpect exit " + std::to_string(e.code) + "\n";
        RunScript(s, script);
        const std::string& line = s.process.lineBytes;
        const std::string last = e.lastBytes;
        ASSERT_GE(line.size(), last.size());
        EXPECT_EQ(E2e::EscapeBytes(line.substr(line.size() - last.size())), E2e::EscapeBytes(last));
        EXPECT_EQ(line.find("\x1b[0m"), line.size() - 4) << "the reset comes once, at the end";
    }
}

// A door whose console is at its end in local mode (the console on
// /dev/null and no ExitInfo.Bbs, as from a wrapper whose node has none)
// can never get a key: it ends as at a lost carrier instead of holding the
// node for ever, and writes nothing.
TEST(Endings, ALocalDoorWithoutConsoleInputEndsAsAtALostCarrier) {
    BbsFolder bbs({.users = {kJohn}});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartLocal(s, bbs, {.localInput = E2e::LocalInput::DevNull}));
    RunScript(s, R"(
        expect local $localprompt
        expect exit 1
        expect local "Carrier lost"
        expect users unchanged
    )");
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
