// A record's text as it reaches the caller: a byte below 32 or 127 stored in
// Users.Bbs (a damaged record, or one a hostile program wrote) is a blank on
// the caller's screen as on the console, in both character sets, wherever a
// record's text is shown; Users.Bbs and Report.txt keep the bytes as stored.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/door_session.h"

namespace {

using E2e::Charset;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// A name that would wipe the caller's form, a location that would retitle
// his window, a password that would switch his terminal to its line-drawing
// set, a phone that would ring his bell and go back over what was shown.
const UserRecord kEve = MakeUser({.name = "\x1b[2JEVE",
                                  .location = "\x1b]0;PWNED\x07OSLO",
                                  .password = "\x0ePW\x7f",
                                  .homePhone = "\x07\b\b5551234",
                                  .security = 10});

TEST(RecordText, ControlBytesReachTheCallerAsBlanksInBothCharsets) {
    struct Case {
        const char* setting;
        Charset terminal;
    };
    const Case cases[] = {{"cp437", Charset::Cp437}, {"utf-8", Charset::Utf8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        BbsFolder bbs({.users = {kEve, MakeUser({.name = "BOB", .security = 10})},
                       .exitInfo = DoorE2e::RemoteCaller(100)});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs,
                                         {.args = {"1"},
                                          .env = {{"KIVRA_CALLER_CHARSET", c.setting}},
                                          .callerCharset = c.terminal}));
        // The values, the password shown by "?", and a report of everyone.
        E2e::RunScript(s, R"(
            wait line $prompt
            expect screen line 9 5 " [2JEVE "
            expect screen local 9 5 " [2JEVE "
            expect screen line 13 6 " ]0;PWNED OSLO "
            expect screen line 19 9 "  5551234 "
            expect screen line 2 2 ">)Next"
            line "?"
            wait line $prompt
            expect screen line 13 7 " PW  "
            expect screen local 13 7 " PW  "
            line "r" "s" "0\r" ">" "q"
            wait screen line 28 20 "ReportItem  1: "
            line "q"
            wait screen line 1 22 "2 users written to REPORT.TXT."
            expect screen line 2 2 ">)Next"
            line "q"
            expect exit 0
            expect users unchanged
        )");
        const std::string& line = s.process.lineBytes;
        for (const char* stored : {"\x1b[2JEVE", "\x1b]", "\x07", "\x0e", "\x7f", "\b\b5551234"})
            EXPECT_EQ(line.find(stored), std::string::npos) << E2e::EscapeBytes(stored);
        const std::string report = Fixtures::ReadFileBytes(bbs.Path("Report.txt"));
        EXPECT_NE(report.find("\x1b[2JEVE"), std::string::npos) << E2e::EscapeBytes(report);
    }
}

}  // namespace
