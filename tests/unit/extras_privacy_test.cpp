// The ? command over the fake terminal and line: the password slot in
// squares or in clear, the mode kept across moves, the record untouched.
#include <string>

#include "door/console/input.h"
#include "door/control/commands.h"
#include "door/extras/privacy.h"
#include "door/form/form.h"
#include "door/userfile/navigation.h"
#include "door/userfile/user_file.h"
#include "tests/unit/extras_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::MakeUser;

const std::string kSquares = std::string(7, '\xFE');

std::string PasswordSlot(const std::string& text) { return Goto(13, 7) + kValue + text; }

class Privacy : public Base {};

TEST_F(Privacy, EachToggleRedrawsOnlyThePasswordSlot) {
    struct {
        const char* password;
        std::string shown;
    } cases[] = {
        {"SECRET", "SECRET" + std::string(9, ' ')},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        {"ABC", "ABC" + std::string(12, ' ')},
        {"", std::string(15, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        SetUp();
        Door.CurrentUser = MakeUser({.name = "JOHN SMITH", .password = c.password});
        const UserRecord before = Door.CurrentUser;
        ASSERT_TRUE(Door.PrivateMode);
        TogglePrivateMode();
        EXPECT_FALSE(Door.PrivateMode);
        EXPECT_EQ(Fake::LineOutput(), PasswordSlot(c.shown));
        EXPECT_EQ(Fake::LocalOutput(), "\x1b[7;13H" + kValue + c.shown);
        Fake::ClearOutput();
        TogglePrivateMode();
        EXPECT_TRUE(Door.PrivateMode);
        // The squares and blanks over the field and five places beyond it.
        EXPECT_EQ(Fake::LineOutput(), PasswordSlot(kSquares + std::string(13, ' ')));
        EXPECT_EQ(Fixtures::RecordBytes(Door.CurrentUser), Fixtures::RecordBytes(before));
    }
}

// A short password after a long one leaves nothing of the long one.
TEST_F(Privacy, AShortPasswordBlanksOutALongerOne) {
    Door.CurrentUser = MakeUser({.password = "ABCDEFGHIJKLMNO"});
    TogglePrivateMode();
    TogglePrivateMode();
    Door.CurrentUser = MakeUser({.password = "XYZ"});
    Fake::ClearOutput();
    TogglePrivateMode();
    EXPECT_EQ(Fake::LineOutput(), PasswordSlot("XYZ" + std::string(12, ' ')));
}

// A damaged password's control bytes show as blanks on both sides.
TEST_F(Privacy, APasswordsControlBytesShowAsBlanks) {
    Door.CurrentUser = MakeUser({.password = "A\x1b[2JB\r"});
    TogglePrivateMode();
    EXPECT_EQ(Fake::LineOutput(), PasswordSlot("A [2JB " + std::string(8, ' ')));
    EXPECT_EQ(Fake::LocalOutput(), "\x1b[7;13H" + kValue + "A [2JB " + std::string(8, ' '));
}

// The mode holds for the run: the next user's values follow it too.
TEST_F(Privacy, PublicModeIsKeptAcrossAMove) {
    Fixtures::BbsFolder bbs({.users = {MakeUser({.name = "ANN", .password = "ANNPASS"}),
                                       MakeUser({.name = "BOB", .password = "BOBPASS"})}});
    Use(bbs);
    Door.LastUserNumber = 2;
    std::int32_t n = 0;
    ASSERT_TRUE(ReadUser(Door.CurrentUser, n));
    Fake::TypeLine("?>");
    DispatchCommand(GetCommandKey(true));
    DispatchCommand(GetCommandKey(true));
    EXPECT_EQ(Door.CurrentRecordNumber, 1);
    EXPECT_NE(Fake::LineOutput().find(Goto(13, 7) + "BOBPASS" + std::string(8, ' ')),
              std::string::npos);
    Fake::TypeLine("?<");
    Fake::ClearOutput();
    DispatchCommand(GetCommandKey(true));
    DispatchCommand(GetCommandKey(true));
    EXPECT_EQ(Door.CurrentRecordNumber, 0);
    EXPECT_NE(Fake::LineOutput().find(Goto(13, 7) + kSquares + std::string(8, ' ')),
              std::string::npos);
    EXPECT_EQ(Fake::LineOutput().find("ANNPASS"), std::string::npos);
}

TEST_F(Privacy, LocalModeSendsNothingToTheLine) {
    Door.LocalMode = true;
    Door.CurrentUser = MakeUser({.password = "PW"});
    TogglePrivateMode();
    EXPECT_EQ(Fake::LineOutput(), "");
    EXPECT_EQ(Fake::LocalOutput(), "\x1b[7;13H" + kValue + "PW" + std::string(13, ' '));
}

}  // namespace
