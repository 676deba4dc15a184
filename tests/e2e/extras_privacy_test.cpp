// The ? command through the real door: squares from start-up, the password
// in clear after one ?, hidden again after the next, and public mode kept
// across moves, with 15- and 3-character passwords. The record is never
// changed by it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/door_session.h"

namespace {

using E2e::RunScript;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// The mode belongs to the running door, not to a record: a move redraws the password in whichever
// mode the last ? left, and a ? typed at the console flips the same mode as one from the line.
TEST(PrivacyE2e, SquaresThenClearThenSquaresAcrossMoves) {
    // One password is longer than the seven squares and one shorter, so each redraw has leftovers
    // to wipe: XYZ over seven squares must blank four more columns.
    BbsFolder bbs({.users = {MakeUser({.name = "JOHN SMITH", .password = "ABCDEFGHIJKLMNO"}),
                             MakeUser({.name = "ANN LEE", .password = "XYZ"})},
                   .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    RunScript(s, R"(
        expect line $prompt
        expect screen line 13 7 "■■■■■■■        "
        expect screen local 13 7 "■■■■■■■        "
        line "?"
        expect line next "?\e[7;13f\e[0;1;33mABCDEFGHIJKLMNO" $prompt
        expect screen line 13 7 "ABCDEFGHIJKLMNO "
        expect screen local 13 7 "ABCDEFGHIJKLMNO "
        expect colour line 13 7 3 bold
        line ">"
        expect line $prompt
        expect screen line 9 5 "ANN LEE"
        expect screen line 13 7 "XYZ             "
        expect screen local 13 7 "XYZ             "
        line "??"
        expect line "\e[7;13f\e[0;1;33m" 7*"\xFE" 13*" "
        expect line "\e[7;13f\e[0;1;33mXYZ" 12*" " $prompt
        expect row line 7 "│P)assword: XYZ" 31*" " "│       C: --------             │"
        expect row local 7 "│P)assword: XYZ" 31*" " "│       C: --------             │"
        line "<"
        expect line $prompt
        expect screen line 13 7 "ABCDEFGHIJKLMNO"
        local "?"
        expect line "\e[7;13f\e[0;1;33m" 7*"\xFE" 13*" "
        expect row line 7 "│P)assword: ■■■■■■■" 27*" " "│       C: --------             │"
        expect row local 7 "│P)assword: ■■■■■■■" 27*" " "│       C: --------             │"
        line ">"
        expect line $prompt
        expect screen line 13 7 "■■■■■■■ "
        line "q"
        expect exit 0
        expect users unchanged
    )");
}

}  // namespace
