// The keys of a caller's terminal through the real door, each escape
// sequence one key at every key wait: the command prompt, the text and
// number editors, the flag-set letter and the user number of "G". Left,
// Right, Home and End in their ANSI-BBS, xterm, VT220, rxvt and application
// mode forms move; every other whole sequence (function keys, keys with
// Shift or Ctrl, Up, Down, Delete, PgUp) does nothing and is not echoed; a
// "[" typed without ESC still starts the two-character keys, but an ESC
// after it is no second character. Each case ends
// with "q" and Users.Bbs compared byte for byte, so a piece of a sequence
// carried out as a command (F9's "0" set Deleted) cannot pass unseen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"

namespace {

using E2e::Charset;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .security = 10});
const UserRecord kBob = MakeUser({.name = "BOB NEWMAN", .security = 20});
const UserRecord kAnn = MakeUser({.name = "ANN LEE", .security = 30});

using Change = std::function<void(std::vector<UserRecord>&)>;

struct KeyCase {
    const char* what;
    const char* before;  // keys that bring the form where the case starts
    const char* sent;    // script bytes from the caller, at the command prompt
    int record;          // the user on the form afterwards
    const char* name;    // his name as the form shows it
    Change change;       // what Users.Bbs holds after "q", from the start; empty: unchanged
    int prompts = 1;     // the keys of sent that end at the prompt again
};

const char* const kNames[] = {"JOHN SMITH", "BOB NEWMAN", "ANN LEE"};

Change Edit(int record, const std::function<void(UserRecord&)>& change) {
    return [=](std::vector<UserRecord>& users) { change(users[static_cast<std::size_t>(record)]); };
}

// clang-format off
const std::vector<KeyCase> kCases = {
    // Keys whose pieces were carried out as commands.
    {"F9", "", "\\e[20~", 0, kNames[0], {}},
    {"F5", "", "\\e[15~", 0, kNames[0], {}},
    {"F6", "", "\\e[17~", 0, kNames[0], {}},
    {"F10", "", "\\e[21~", 0, kNames[0], {}},
    {"F11", "", "\\e[23~", 0, kNames[0], {}},
    {"F12", "", "\\e[24~", 0, kNames[0], {}},
    {"Shift-Up", "", "\\e[1;2A", 0, kNames[0], {}},
    {"Ctrl-Right", "", "\\e[1;5C", 0, kNames[0], {}},
    {"F1", "", "\\eOP", 0, kNames[0], {}},
    {"F2", "", "\\eOQ", 0, kNames[0], {}},
    {"F1 of the Linux console", "", "\\e[[A", 0, kNames[0], {}},
    {"Delete", "", "\\e[3~", 0, kNames[0], {}},
    {"PgUp", "", "\\e[5~", 0, kNames[0], {}},
    {"Up", "", "\\e[A", 0, kNames[0], {}},
    {"Down", "", "\\e[B", 0, kNames[0], {}},
    {"Up, application mode", "", "\\eOA", 0, kNames[0], {}},
    {"ESC [ M is a whole sequence, not the Right of \"[M\"", "", "\\e[M", 0, kNames[0], {}},

    // The moves, in every form.
    {"End, ANSI-BBS", "", "\\e[K", 2, kNames[2], {}},
    {"End, xterm", "", "\\e[F", 2, kNames[2], {}},
    {"End, VT220", "", "\\e[4~", 2, kNames[2], {}},
    {"End, rxvt", "", "\\e[8~", 2, kNames[2], {}},
    {"End, application mode", "", "\\eOF", 2, kNames[2], {}},
    {"Home, ANSI", "\\e[F", "\\e[H", 0, kNames[0], {}},
    {"Home, VT220", "\\e[F", "\\e[1~", 0, kNames[0], {}},
    {"Home, rxvt", "\\e[F", "\\e[7~", 0, kNames[0], {}},
    {"Home, application mode", "\\e[F", "\\eOH", 0, kNames[0], {}},
    {"Left wraps to the last", "", "\\e[D", 2, kNames[2], {}},
    {"Left, application mode", "", "\\eOD", 2, kNames[2], {}},
    {"Right", "", "\\e[C", 1, kNames[1], {}},
    {"Right, application mode", "", "\\eOC", 1, kNames[1], {}},

    // A "[" typed without ESC, and a lone ESC.
    {"[M is Right", "", "[M", 1, kNames[1], {}},
    {"[O is End", "", "[O", 2, kNames[2], {}},
    {"[G is Home", "[O", "[G", 0, kNames[0], {}},
    {"[D is Left", "", "[D", 2, kNames[2], {}},
    {"[ then a whole key: the [ does nothing, the key counts", "", "[\\e[C", 1, kNames[1], {}, 2},
    {"[ then rxvt's Shift-Delete, at the prompt and in the name", "", "[\\e[3$n\\e[3$X\\r", 0,
     "XOHN SMITH", Edit(0, [](UserRecord& r) { r.Name.AssignPadded("XOHN SMITH"); }), 3},

    // The other key waits.
    {"F9 in the name", "", "n\\e[20~X\\r", 0, "XOHN SMITH",
     Edit(0, [](UserRecord& r) { r.Name.AssignPadded("XOHN SMITH"); })},
    {"End in the name does nothing", "", "n\\e[4~X\\r", 0, "XOHN SMITH",
     Edit(0, [](UserRecord& r) { r.Name.AssignPadded("XOHN SMITH"); })},
    {"Right in the name, application mode", "", "n\\eOCX\\r", 0, "JXHN SMITH",
     Edit(0, [](UserRecord& r) { r.Name.AssignPadded("JXHN SMITH"); })},
    {"Ctrl-Right in a number", "", "u\\e[1;5C7\\r", 0, kNames[0],
     Edit(0, [](UserRecord& r) { r.Uploads.Set(7); })},
    {"Shift-Up at the flag-set letter", "", "f\\e[1;2Abx\\r", 0, kNames[0],
     Edit(0, [](UserRecord& r) { r.Flags[1] = 1; })},
    {"Ctrl-Right in the user number of G", "", "g\\e[1;5C2\\r", 2, kNames[2], {}},
};
// clang-format on

void RunKeyCases(const char* setting, Charset terminal) {
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(std::string(setting) + ": " + c.what);
        const std::vector<UserRecord> start = {kJohn, kBob, kAnn};
        BbsFolder bbs({.users = start, .exitInfo = DoorE2e::RemoteCaller()});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs,
                                         {.args = {"1"},
                                          .env = {{"KIVRA_CALLER_CHARSET", setting}},
                                          .callerCharset = terminal}));
        s.names["name"] = std::string(c.name) + std::string(35 - std::string(c.name).size(), ' ');
        s.names["user"] = std::string("User ") + std::string(5 - std::to_string(c.record).size(), ' ') +
                          std::to_string(c.record) + " Of     2";
        // The form is back at its prompt, nothing echoed and nothing on the
        // message line, the user expected on both screens.
        std::string script = "wait line $prompt\n";
        if (*c.before) script += std::string("line \"") + c.before + "\"\nexpect line $prompt\n";
        script += std::string("mark line\nline \"") + c.sent + "\"\n";
        // A key that does nothing: the door's next bytes are the prompt
        // blanked again, with no echo before it.
        const bool nothing = !*c.before && c.record == 0 && !c.change;
        script += nothing ? "expect line next $prompt\n" : "expect line $prompt\n";
        for (int i = 1; i < c.prompts; ++i) script += "expect line $prompt\n";
        const bool ok = E2e::RunScript(s, script + R"(
            expect line quiet
            expect screen line 9 5 $name
            expect screen local 9 5 $name
            expect screen line 56 18 $user
            expect screen line 37 20 42*" "
            expect cursor line 37 20
            expect row line 22 ""
            line "q"
            expect exit 0
        )");
        if (!ok) continue;
        std::vector<UserRecord> after = start;
        if (c.change) c.change(after);
        std::string want;
        for (const UserRecord& r : after) want += Fixtures::RecordBytes(r);
        EXPECT_EQ(E2e::EscapeBytes(bbs.UsersBytes()), E2e::EscapeBytes(want));
    }
}

TEST(KeySequences, EachIsOneKeyForACodePageCaller) { RunKeyCases("cp437", Charset::Cp437); }
TEST(KeySequences, EachIsOneKeyForAUtf8Caller) { RunKeyCases("utf-8", Charset::Utf8); }

// A lone ESC, nothing after it within the escape time, is a key of its own:
// echoed to the caller as typed, and doing nothing.
TEST(KeySequences, ALoneEscFromTheCallerIsAKeyOfItsOwn) {
    BbsFolder bbs({.users = {kJohn, kBob, kAnn}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    E2e::RunScript(s, R"(
        wait line $prompt
        line "\e"
        expect line next "\e" $prompt
        expect screen line 9 5 "JOHN SMITH "
        line "\e" "0"
        expect line next "\e" $prompt "0"
        expect line $prompt
        # A "[" and then a lone ESC: the "[" does nothing, the ESC is a key.
        mark line
        line "[" "\e"
        expect line next $prompt "\e" $prompt
        expect line quiet
        line "q"
        expect exit 0
        expect record 0 Attribute "1"
    )");
}

}  // namespace
