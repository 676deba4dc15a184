// A caller on a terminal of today: with KIVRA_CALLER_CHARSET=utf-8 the
// caller's screen is a plain UTF-8 terminal that leaves its cursor where it
// stood on a clear, and it must show the form as a BBS terminal shows the
// code page 437 bytes; what the caller types in UTF-8 is stored as the code
// page's bytes, and nothing that is not a character of the code page (or
// not UTF-8 at all) becomes a key. With "auto" the door asks the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using E2e::Charset;
using E2e::RunScript;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

constexpr const char* kProbe = "\r\xc3\xa9\x1b[6n";
constexpr const char* kProbeErased = "\r\x1b[K";

BbsFolder TwoUsers() {
    return BbsFolder({.users = {MakeUser({.name = "ANNA LIND", .location = "OSLO", .security = 10}),
                                MakeUser({.name = "BO BERG", .location = "BERGEN", .security = 10})},
                      .exitInfo = DoorE2e::RemoteCaller(100)});
}

E2e::DoorOptions Caller(const char* setting, Charset terminal, bool answers = false) {
    return {.args = {"1"},
            .env = {{"KIVRA_CALLER_CHARSET", setting}},
            .callerCharset = terminal,
            .callerAnswers = answers};
}

// The caller's bytes a code page 437 session would become for a UTF-8
// terminal: each byte as its character, and the cursor sent home after
// every clear.
std::string AsUtf8Caller(const std::string& cp437) {
    std::string out;
    static const std::string kClear = "\x1b[2J";
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        out += E2e::Cp437ToUtf8(static_cast<unsigned char>(cp437[i]));
        if (i + 1 >= kClear.size() && cp437.compare(i + 1 - kClear.size(), kClear.size(), kClear) == 0)
            out += "\x1b[H";
    }
    return out;
}

// The first place where bytes are not well-formed UTF-8, or npos.
std::size_t FirstInvalidUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : 0;
        if (length == 0 || i + length > bytes.size()) return i;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return i;
        i += length;
    }
    return std::string::npos;
}

// The frame, a label and a value of the form on the caller's screen.
const char* const kFormOnScreen = R"(
    expect screen line 1 1 "┌─────"
    expect screen line 47 1 "┬"
    expect screen line 79 1 "┐"
    expect screen line 1 5 "│N)ame: ANNA LIND "
    expect screen line 47 5 "│F)lags A:"
    expect screen line 1 6 "│L)ocation: OSLO "
    expect screen line 28 20 "Command?"
    expect screen line 1 21 "└"
    expect screen line 79 21 "┘"
)";

TEST(CallerCharset, Utf8CallerSeesTheFormInItsPlaceWithoutAHomeOfItsOwn) {
    BbsFolder bbs = TwoUsers();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("utf-8", Charset::Utf8)));
    // The terminal never takes its cursor home by itself: the door does.
    RunScript(s, R"(
        expect line "\e[2J\e[H"
        wait line $prompt
    )");
    RunScript(s, kFormOnScreen);
    RunScript(s, R"(
        expect screen local 1 1 "┌─────"
        expect screen local 1 5 "│N)ame: ANNA LIND "
        line ">"
        wait line $prompt
        expect screen line 1 5 "│N)ame: BO BERG "
        expect screen line 1 6 "│L)ocation: BERGEN "
        line "q"
        expect exit 0
        expect users unchanged
    )");
    EXPECT_EQ(FirstInvalidUtf8(s.process.lineBytes), std::string::npos)
        << E2e::EscapeBytes(s.process.lineBytes);
}

// Width and places are as before: the caller's bytes are the code page
// session's, each character in UTF-8, and the console's bytes are the same.
// Only the end differs: a terminal of today has its colour reset.
TEST(CallerCharset, Utf8SessionIsTheCodePageSessionCharacterForCharacter) {
    const char* const keys = R"(
        wait line $prompt
        line ">"
        wait line $prompt
        line "l" "BODO\r"
        wait line $prompt
        line "<"
        wait line $prompt
        line "q"
        expect exit 0
        expect record 1 Location "BODOEN"
    )";
    BbsFolder codePageBbs = TwoUsers(), utf8Bbs = TwoUsers();
    E2e::Session codePage, utf8;
    ASSERT_TRUE(DoorE2e::StartRemote(codePage, codePageBbs, Caller("cp437", Charset::Cp437)));
    ASSERT_TRUE(RunScript(codePage, keys));
    ASSERT_TRUE(DoorE2e::StartRemote(utf8, utf8Bbs, Caller("utf-8", Charset::Utf8)));
    ASSERT_TRUE(RunScript(utf8, keys));
    // Its colour reset at the end is the one byte string the code page
    // caller is not sent.
    EXPECT_EQ(E2e::EscapeBytes(utf8.process.lineBytes),
              E2e::EscapeBytes(AsUtf8Caller(codePage.process.lineBytes) + "\x1b[0m"));
    EXPECT_EQ(E2e::EscapeBytes(utf8.process.localBytes),
              E2e::EscapeBytes(codePage.process.localBytes));
    EXPECT_EQ(Fixtures::ReadFileBytes(utf8Bbs.UsersPath()),
              Fixtures::ReadFileBytes(codePageBbs.UsersPath()));
}

// What the caller types into the location "OSLO", and what Users.Bbs then
// holds there.
struct Typed {
    const char* what;
    std::string bytes;
    std::string stored;
};

const std::vector<Typed> kTyped = {
    {"e-acute", "\xc3\xa9", "\x82SLO"},
    {"a name's letters", "\xc3\x85s \xc3\xbc", "\x8fs \x81"},
    {"a frame piece", "\xe2\x95\x90", "\xcdSLO"},
    {"euro sign, no character of the code page", "a\xe2\x82\xac" "b", "abLO"},
    {"emoji", "a\xf0\x9f\x98\x80" "b", "abLO"},
    {"a lead byte broken off by a key", "\xc3" "A", "ASLO"},
    {"stray continuation bytes", "\x80\xbf" "Z", "ZSLO"},
    {"overlong ESC", "\xc0\x9b\xe0\x80\x9b" "Q", "QSLO"},
    {"C1 CSI as a character", "\xc2\x9b" "D", "DSLO"},
    {"bytes no UTF-8 has", "\xfe\xff" "W", "WSLO"},
};

TEST(CallerCharset, Utf8TypedIsStoredAsTheCodePageCharacter) {
    std::vector<UserRecord> users;
    for (std::size_t i = 0; i < kTyped.size(); ++i)
        users.push_back(MakeUser({.name = "USER " + std::to_string(i), .location = "OSLO", .security = 10}));
    BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("utf-8", Charset::Utf8)));
    ASSERT_TRUE(RunScript(s, "wait line $prompt\n"));
    for (const Typed& t : kTyped) {
        SCOPED_TRACE(t.what);
        s.names["typed"] = t.bytes;
        ASSERT_TRUE(RunScript(s, R"(
            line "l" $typed "\r"
            wait line $prompt
            line ">"
            wait line $prompt
        )"));
    }
    RunScript(s, R"(
        line "q"
        expect exit 0
    )");
    std::vector<UserRecord> after = Fixtures::ReadUsersBbs(bbs.UsersPath());
    ASSERT_EQ(after.size(), kTyped.size());
    for (std::size_t i = 0; i < kTyped.size(); ++i)
        EXPECT_EQ(E2e::EscapeBytes(*Fixtures::UserFieldText(after[i], "Location")),
                  E2e::EscapeBytes(kTyped[i].stored))
            << kTyped[i].what;
}

TEST(CallerCharset, Utf8TypedEchoesAsUtf8AndNumbersStayNumbers) {
    BbsFolder bbs = TwoUsers();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("utf-8", Charset::Utf8)));
    RunScript(s, R"(
        wait line $prompt
        line "n" "Ren\xc3\xa9\r"
        expect line "Ren\xc3\xa9"
        wait line $prompt
        expect screen line 1 5 "│N)ame: René LIND "
        expect screen local 1 5 "│N)ame: René LIND "
        # The screen length takes digits only: the e-acute is refused.
        line "z" "\xc3\xa9" "7\r"
        wait line $prompt
        # At the prompt a letter of the code page is echoed as the caller
        # typed it; a character of none is no key at all.
        line "\xc3\xa9"
        expect line next "\xc3\xa9" $prompt
        line "\xe2\x82\xac"
        expect line quiet
        line "q"
        expect exit 0
        expect record 0 Name "Ren\x82 LIND"
        expect record 0 ScreenLength "7"
    )");
}

TEST(CallerCharset, AutoFindsAUtf8Terminal) {
    BbsFolder bbs = TwoUsers();
    E2e::Session s;
    s.names["probe"] = kProbe;
    s.names["erased"] = kProbeErased;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("auto", Charset::Utf8, true)));
    RunScript(s, R"(
        expect line next $probe
        expect line next $erased "\e[2J\e[H"
        wait line $prompt
    )");
    RunScript(s, kFormOnScreen);
    RunScript(s, R"(
        line "q"
        expect exit 0
    )");
}

TEST(CallerCharset, AutoKeepsTheCodePageForABbsTerminal) {
    BbsFolder bbs = TwoUsers();
    E2e::Session s;
    s.names["probe"] = kProbe;
    s.names["erased"] = kProbeErased;
    // A code page 437 terminal shows the probe's two bytes as two
    // characters, and says so in its answer.
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("auto", Charset::Cp437, true)));
    RunScript(s, R"(
        expect line next $probe
        expect line next $erased "\e[2J\e["
        wait line $prompt
        expect screen line 1 1 "┌─────"
        expect screen line 1 5 "│N)ame: ANNA LIND "
    )");
    RunScript(s, R"(
        line "q"
        expect exit 0
    )");
    EXPECT_EQ(s.process.lineBytes.find("\x1b[2J\x1b[H"), std::string::npos);
    EXPECT_NE(s.process.lineBytes.find("\xDA\xC4\xC4\xC4"), std::string::npos);
}

TEST(CallerCharset, AutoWithoutAnAnswerKeepsTheCodePageWithinASecond) {
    BbsFolder bbs = TwoUsers();
    E2e::Session s;
    s.names["probe"] = kProbe;
    s.names["erased"] = kProbeErased;
    // The lower bound is taken from before the door starts: the test sees
    // the probe some time after the door sent it, and on a busy machine
    // that delay alone would eat into a bound taken from the probe.
    Clock::time_point started = Clock::now();
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("auto", Charset::Cp437)));
    ASSERT_TRUE(RunScript(s, "expect line next $probe\n"));
    Clock::time_point probed = Clock::now();
    ASSERT_TRUE(RunScript(s, "expect line next $erased \"\\e[2J\\e[\"\n"));
    auto since = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    // Time for a slow terminal's answer, and the form soon after all the same.
    EXPECT_GE(since(started), 780);
    EXPECT_LT(since(probed), 2000);
    RunScript(s, R"(
        wait line $prompt
        expect screen line 1 5 "│N)ame: ANNA LIND "
        line "q"
        expect exit 0
    )");
    EXPECT_EQ(s.process.lineBytes.find("\x1b[2J\x1b[H"), std::string::npos);
}

// The caller types before the terminal's answer is in, and after it:
// a cursor key, a command, UTF-8 text. All of it counts, as the new
// setting reads it, and the answer is no key.
TEST(CallerCharset, KeysTypedDuringTheProbeAreKept) {
    BbsFolder bbs({.users = {MakeUser({.name = "ANNA LIND", .security = 10}),
                             MakeUser({.name = "BO BERG", .security = 10}),
                             MakeUser({.name = "CARL LUND", .security = 10})},
                   .exitInfo = DoorE2e::RemoteCaller(100)});
    E2e::Session s;
    s.names["probe"] = kProbe;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("auto", Charset::Utf8)));
    RunScript(s, R"(
        expect line next $probe
        line "\e[C" "n\xc3"
        line "\xa9\r\e[12;2R" ">" "l" "\xc3\xa9\r"
        wait line "CARL LUND"
        wait line $prompt
        expect screen line 1 5 "│N)ame: CARL LUND "
        line "q"
        expect exit 0
        expect record 0 Name "ANNA LIND"
        expect record 1 Name "\x82O BERG"
        expect record 2 Location "\x82"
    )");
}

// A terminal that answers after the door stopped waiting: its answer,
// whole or in pieces, is one key that does nothing, like every escape
// sequence of the caller's (a digit after "[" would toggle one of the
// user's switches, the "R" start a report).
TEST(CallerCharset, AnAnswerAfterTheWaitIsNoKey) {
    const char* const answers[] = {
        "line \"\\e[4;3R\"\n",
        "line \"\\e[1\"\nsleep 100\nline \"2;3R\"\n",
        "line \">\" \"\\e[12;\"\nsleep 100\nline \"3R\"\n",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        BbsFolder bbs = TwoUsers();
        E2e::Session s;
        s.names["probe"] = kProbe;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Caller("auto", Charset::Cp437)));
        ASSERT_TRUE(RunScript(s, R"(
            expect line next $probe
            wait line $prompt
            mark line
        )"));
        ASSERT_TRUE(RunScript(s, answer));
        // A switch toggled would be written back by "q"; a key taken would
        // be echoed right after a prompt, where the door's next bytes are
        // always the echo of the key it read.
        RunScript(s, R"(
            sleep 200
            line "q"
            expect exit 0
            expect users unchanged
        )");
        // The answer is one key with no meaning: the prompt is blanked
        // again, and nothing is echoed after it.
        std::string after = s.process.lineBytes.substr(s.lineMark);
        const std::string& prompt = s.names["prompt"];
        for (std::size_t at = after.find(prompt); at != std::string::npos; at = after.find(prompt, at + 1))
            after.replace(at, prompt.size(), "|");
        for (const char* key : {"\x1b", "R", ";", "1", "2", "3"})
            EXPECT_EQ(after.find(std::string("|") + key), std::string::npos)
                << "echoed " << E2e::EscapeBytes(key) << ": " << E2e::EscapeBytes(after);
    }
}

// A BBS that bridges the caller to standard I/O: the same conversion on that
// line, chosen or found out.
TEST(CallerCharset, StandardIoLineCarriesUtf8) {
    for (const char* setting : {"utf-8", "auto"}) {
        SCOPED_TRACE(setting);
        BbsFolder bbs = TwoUsers();
        E2e::Session s;
        DoorE2e::NameDoorBytes(s);
        ASSERT_TRUE(E2e::StartDoor(
            s, bbs, {.args = {"1"}, .env = {{"KIVRA_PORT", "stdio"}, {"KIVRA_CALLER_CHARSET", setting}}}));
        // Standard I/O is the caller's terminal here, and it answers.
        s.local.answers = true;
        RunScript(s, R"(
            wait local $prompt
            expect screen local 1 1 "┌─────"
            expect screen local 79 21 "┘"
            expect screen local 1 5 "│N)ame: ANNA LIND "
            local "l" "Z\xc3\xbcrich\r"
            wait local $prompt
            expect screen local 1 6 "│L)ocation: Zürich "
            local "q"
            expect exit 0
            expect record 0 Location "Z\x81rich"
        )");
    }
}

}  // namespace
