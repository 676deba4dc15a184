// "$" and "%" through the real door, as the caller and the sysop see them:
// the item prompts on the command line, the next match shown on the form,
// the wrap past the end, "No matching user found." with the user kept and
// written back, and users above the caller's level never shown.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// HIGH SAM is above a caller of level 100 and would match every search.
BbsFolder Sams() {
    // Order and levels both matter here. The numbers the form shows count from 0, so SAMUEL is 3
    // and SMITH SAM is 4. SMITH SAM at exactly 100 is still open to a caller of level 100, while
    // HIGH SAM at 101 is not, so the pair marks the edge of what the caller may see.
    return BbsFolder({.users = {MakeUser({.name = "ADAMS SAM", .security = 10}),
                                MakeUser({.name = "BOB", .security = 20}),
                                MakeUser({.name = "HIGH SAM", .security = 101}),
                                MakeUser({.name = "SAMUEL", .security = 30}),
                                MakeUser({.name = "SMITH SAM", .security = 100})},
                      .exitInfo = DoorE2e::RemoteCaller(100)});
}

// Looks through the raw bytes of the whole run, not the last screen, so a name drawn for a moment
// and then overwritten still fails. Call it after the script has ended, and give no other user a
// name containing HIGH.
void ExpectNothingHighShown(const E2e::Session& s) {
    EXPECT_EQ(s.process.lineBytes.find("HIGH"), std::string::npos);
    EXPECT_EQ(s.process.localBytes.find("HIGH"), std::string::npos);
}

// The search starts after the user on the form: from BOB (1) it passes 2 and stops at 3, then at
// 4. The next "%" wraps and passes ADAMS SAM (0), which contains SAM but does not begin with the S
// of the typed text, so it lands on 3 again.
TEST(DoorSearch, FindsForwardWrapsAndRepeats) {
    BbsFolder bbs = Sams();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    // Trailing blanks in the expected texts prove that longer old text is gone: "SAMUEL   " covers
    // the nine characters of SMITH SAM, and the blanks after "Command?" cover the item prompt. The
    // blank row 22 shows that a wrap is not reported as a failed search.
    RunScript(s, R"(
        wait line $prompt
        line ">"
        wait screen line 9 5 "BOB "
        line "$"
        wait screen line 28 20 "SearchItem  1: "
        wait screen local 28 20 "SearchItem  1: "
        expect cursor line 43 20
        line "n"
        wait screen line 28 20 "StringValue: "
        expect cursor line 42 20
        line "sam\r"
        wait screen line 28 20 "SearchItem  2: "
        line "q"
        # Two records on, over the one above the caller.
        wait screen line 9 5 "SAMUEL "
        expect screen line 61 18 "    3"
        wait screen line 28 20 "Command?" 43*" "
        wait screen local 9 5 "SAMUEL "
        wait line $prompt
        line "%"
        wait screen line 9 5 "SMITH SAM"
        expect screen line 61 18 "    4"
        wait line $prompt
        # Past the end and round to the start of the file again.
        line "%"
        wait screen line 9 5 "SAMUEL   "
        expect screen line 61 18 "    3"
        expect screen line 1 22 "                       "
        line "q"
        expect exit 0
        expect users unchanged
    )");
    ExpectNothingHighShown(s);
}

// Only HIGH SAM has a security above 100, so the one record that fits is one the caller may not
// see, and the search must fail without betraying it. Record 0 is checked while the door still
// runs, which shows that the search itself writes the edited Location and not the later "q".
TEST(DoorSearch, NoMatchKeepsTheUserAndWritesItBack) {
    BbsFolder bbs = Sams();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    RunScript(s, R"(
        wait line $prompt
        line "l" "Paris\r"
        wait line $prompt
        line "$" "s" "100\r"
        wait screen line 28 20 ">, = or < 100?"
        line ">" "q"
        wait screen line 1 22 "No matching user found."
        wait screen local 1 22 "No matching user found."
        expect screen line 9 5 "ADAMS SAM"
        expect screen line 13 6 "Paris"
        expect screen line 61 18 "    0"
        expect record 0 Location "Paris"
        wait screen line 28 20 "Command?" 43*" "
        # "%" clears the message line before it says so again.
        mark line
        line "%"
        expect line next "%\e[22;1f\e[K\r\n\e[22;1fNo matching user found."
        line "q"
        expect exit 0
        expect record 0 Location "Paris"
    )");
    ExpectNothingHighShown(s);
}

// With no items "%" steps like ">", and only over users the caller may see.
TEST(DoorSearch, FindNextWithNoItemsStepsLikeNext) {
    BbsFolder bbs = Sams();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    // No "$" comes first, so the item list is empty and each permitted user counts as a match: 0
    // to 1, over 2 to 3, then 4, and round to 0.
    RunScript(s, R"(
        wait line $prompt
        line "%"
        wait screen line 9 5 "BOB "
        wait line $prompt
        line "%"
        wait screen line 9 5 "SAMUEL"
        wait line $prompt
        line "%"
        wait screen line 9 5 "SMITH SAM"
        wait line $prompt
        line "%"
        wait screen line 9 5 "ADAMS SAM"
        line "q"
        expect exit 0
    )");
    ExpectNothingHighShown(s);
}

// Between leaves out its first date: TWO, last on 01-01-90, comes before THREE in the file and is
// passed over. A date is taken at its eighth character, so the script sends no Enter after it.
TEST(DoorSearch, TheSysopSearchesAtTheConsole) {
    BbsFolder bbs({.users = {MakeUser({.name = "ONE", .lastDate = "12-31-89"}),
                             MakeUser({.name = "TWO", .lastDate = "01-01-90"}),
                             MakeUser({.name = "THREE", .lastDate = "01-15-90"})}});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartLocal(s, bbs));
    RunScript(s, R"(
        wait local $localprompt
        local "$*"
        wait screen local 28 20 "SearchItem  1: * 1)Before 2)After 3)On 4)Between ?"
        local "4"
        wait screen local 28 20 "Date 1 ?"
        local "01-01-90"
        wait screen local 28 20 "Date 2 ?"
        local "01-31-90" "q"
        wait screen local 9 5 "THREE"
        wait local $localprompt
        local "q"
        expect exit 0
    )");
}

}  // namespace

namespace {

// The manual's and the README's two worked examples of a search, typed as
// they say, and the report of no items against the report of everyone.
BbsFolder Smiths() {
    // For the second example each near miss fails on one item only: JOHN SMITH has an early enough
    // date but begins with J, and SAM SMITHERS fits the name but not the date. The caller's level
    // must reach BIG BOSS's 200, or the first search and the count of 5 fail.
    return BbsFolder({.users = {MakeUser({.name = "ADAMS", .lastDate = "01-01-96", .security = 10}),
                                MakeUser({.name = "BIG BOSS", .lastDate = "01-01-96", .security = 200}),
                                MakeUser({.name = "JOHN SMITH", .lastDate = "06-01-94", .security = 50}),
                                MakeUser({.name = "SAM SMITHERS", .lastDate = "03-01-96", .security = 150}),
                                MakeUser({.name = "SMITH ANN", .lastDate = "12-31-94", .security = 20})},
                      .exitInfo = DoorE2e::RemoteCaller()});
}

// The second "$" starts a new list: with the old item kept, SMITH ANN at security 20 could not be
// found. Items must all hold together. The "%" after her reports no match, so the user already on
// the form does not count as the next one.
TEST(DoorSearch, TheTwoWorkedExamples) {
    BbsFolder bbs = Smiths();
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    E2e::RunScript(s, R"(
        wait line $prompt
        # Security above 100: the key, the value, the comparison, Q.
        line "$" "s"
        wait screen line 28 20 "SearchValue: "
        line "100\r"
        wait screen line 28 20 ">, = or < 100?"
        line ">"
        wait screen line 28 20 "SearchItem  2: "
        line "q"
        wait screen line 9 5 "BIG BOSS "
        wait line $prompt
        line "%"
        wait screen line 9 5 "SAM SMITHERS "
        wait line $prompt
        # SMITH, last call before 1995: SMITH ANN, not JOHN SMITH (another
        # first letter) nor SAM SMITHERS (called in 1996).
        line "$" "n"
        wait screen line 28 20 "StringValue: "
        line "smith\r"
        wait screen line 28 20 "SearchItem  2: "
        line "*"
        wait screen line 28 20 "SearchItem  2: * 1)Before 2)After 3)On 4)Between ?"
        line "1"
        wait screen line 28 20 "Date   ?"
        line "01-01-95"
        wait screen line 28 20 "SearchItem  3: "
        line "q"
        wait screen line 9 5 "SMITH ANN "
        wait line $prompt
        line "%"
        expect row line 22 "No matching user found."
        wait line $prompt
        # The same items for a report.
        line "r" "n" "smith\r" "*" "1" "01-01-95" "q"
        wait screen line 28 20 "ReportItem  1: "
        line "q"
        expect row line 22 "1 users written to REPORT.TXT."
        wait line $prompt
    )");
    // Read before the second script runs, since its reports go to the same file and the one of
    // everyone would bring JOHN SMITH in.
    const std::string report = Fixtures::ReadFileBytes(bbs.Path("Report.txt"));
    // The line break before the name and the blank after it pin it to the start of a report line
    // and to its full length.
    EXPECT_NE(report.find("\r\nSMITH ANN "), std::string::npos) << report;
    EXPECT_EQ(report.find("JOHN SMITH"), std::string::npos) << report;
    // The same door goes on. The count of 0 also shows that the smith items of the last report are
    // dropped, as they would give 1. An empty list selects nobody here, unlike "%", whereas one
    // item with an empty name fits all five.
    E2e::RunScript(s, R"(
        # No item at all: no user. The empty name: everyone.
        line "r" "q"
        wait screen line 28 20 "ReportItem  1: "
        line "q"
        expect row line 22 "0 users written to REPORT.TXT."
        wait line $prompt
        line "r" "n" "\r" "q"
        wait screen line 28 20 "ReportItem  1: "
        line "q"
        expect row line 22 "5 users written to REPORT.TXT."
        wait line $prompt
        line "q"
        expect exit 0
    )");
}

}  // namespace
