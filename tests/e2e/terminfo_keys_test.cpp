// Every key a terminal of the system's terminfo data sends, through the real
// door: the distinct key strings that are one whole sequence and do nothing
// by the manual (tests/support/terminfo_keys.h), all of them at once, at
// each kind of key wait: the command prompt, the text editor (the name), a
// number editor (uploads), the flag-set letter and the flags editor, the
// password editor and a search value. From the caller in both character
// sets, and from the console. None may be echoed or do anything: the command
// prompt gives back one blanked prompt for each and nothing else, and after
// the keys typed last, Users.Bbs holds exactly what those typed keys made.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"
#include "tests/support/terminfo_keys.h"

namespace {

using E2e::Charset;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .password = "SECRET", .security = 10});
const UserRecord kBob = MakeUser({.name = "BOB NEWMAN", .security = 20});

// The whole key strings no key of the manual's list names, once each.
std::vector<std::string> KeysThatDoNothing(bool caller) {
    const Terminfo::KeyData data = Terminfo::ReadKeyStrings();
    EXPECT_EQ(data.error, "");
    const Terminfo::ManualKeys manual = Terminfo::ReadManualKeys(KIVRA_SOURCE_DIR "/doc/kivra.1");
    EXPECT_EQ(manual.error, "");
    const auto& named = caller ? manual.caller : manual.console;
    std::vector<std::string> keys;
    for (const Terminfo::KeyString& k : data.keys)
        if (Terminfo::ShapeOf(k.bytes) == Terminfo::Shape::Whole && !named.count(k.bytes))
            keys.push_back(k.bytes);
    return keys;
}

void RunAllKeys(E2e::Side side, const std::string& setting, Charset terminal) {
    const bool caller = side == E2e::Side::Line;
    const std::vector<std::string> keys = KeysThatDoNothing(caller);
    ASSERT_GT(keys.size(), 400u);
    std::string all;
    for (const std::string& k : keys) all += k;

    const std::vector<UserRecord> start = {kJohn, kBob};
    BbsFolder bbs({.users = start,
                   .exitInfo = caller ? std::optional(DoorE2e::RemoteCaller()) : std::nullopt});
    E2e::Session s;
    if (caller)
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs,
                                         {.args = {"1"},
                                          .env = {{"KIVRA_CALLER_CHARSET", setting}},
                                          .callerCharset = terminal}));
    else
        ASSERT_TRUE(DoorE2e::StartLocal(s, bbs));
    s.timeoutMs = 20000;
    s.names["all"] = all;
    const std::string prompt = s.names[caller ? "prompt" : "localprompt"];
    std::string prompts;
    for (std::size_t i = 0; i < keys.size(); ++i) prompts += prompt;
    s.names["prompts"] = prompts;
    s.names["p"] = prompt;
    std::string script = R"(
        wait SIDE $p
        mark SIDE
        SIDE $all
        expect SIDE next $prompts
        expect SIDE quiet
        SIDE "n"
        sleep 200
        mark SIDE
        SIDE $all
        expect SIDE quiet
        SIDE "X\r"
        expect SIDE $p
        SIDE "u"
        sleep 200
        mark SIDE
        SIDE $all
        expect SIDE quiet
        SIDE "7\r"
        expect SIDE $p
        SIDE "f" $all "b"
        sleep 200
        mark SIDE
        SIDE $all
        expect SIDE quiet
        SIDE "x\r"
        expect SIDE $p
        SIDE "p"
        sleep 200
        mark SIDE
        SIDE $all
        expect SIDE quiet
        SIDE "Z\r"
        expect SIDE $p
        SIDE "$" "n"
        wait screen SIDE 28 20 "StringValue: "
        mark SIDE
        SIDE $all
        expect SIDE quiet
        SIDE "bob\r"
        wait screen SIDE 28 20 "SearchItem  2: "
        SIDE "q"
        wait screen SIDE 9 5 "BOB NEWMAN "
        expect SIDE $p
        SIDE "q"
        expect exit 0
    )";
    const std::string sideName = caller ? "line" : "local";
    for (std::size_t at; (at = script.find("SIDE")) != std::string::npos;)
        script.replace(at, 4, sideName);
    if (!E2e::RunScript(s, script)) return;

    UserRecord john = kJohn;
    john.Name.AssignPadded("XOHN SMITH");
    john.Uploads.Set(7);
    john.Flags[1] = 1;
    john.Password.AssignPadded("ZECRET");
    const std::string want = Fixtures::RecordBytes(john) + Fixtures::RecordBytes(kBob);
    EXPECT_EQ(E2e::EscapeBytes(bbs.UsersBytes()), E2e::EscapeBytes(want));
}

TEST(TerminfoKeysInTheDoor, NoneDoesAnythingForACodePageCaller) {
    RunAllKeys(E2e::Side::Line, "cp437", Charset::Cp437);
}
TEST(TerminfoKeysInTheDoor, NoneDoesAnythingForAUtf8Caller) {
    RunAllKeys(E2e::Side::Line, "utf-8", Charset::Utf8);
}
TEST(TerminfoKeysInTheDoor, NoneDoesAnythingAtTheConsole) {
    RunAllKeys(E2e::Side::Local, "", Charset::Cp437);
}

}  // namespace
