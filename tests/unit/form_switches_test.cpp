// The nine switches, each flipped by its key with its slot redrawn, and the
// flag editor: the set letter prompt and the eight flags typed over.
#include <string>

#include "door/control/commands.h"
#include "door/form/switches.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::MakeUser;

class Switches : public Base {};

TEST_F(Switches, EachKeyFlipsItsBitAndRedrawsItsSlot) {
    for (int key = 0; key <= 8; ++key) {
        SCOPED_TRACE(key);
        Fake::Reset();
        Door.CurrentUser = MakeUser({.attribute = 0x5A, .attribute2 = 0x80});
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (key == 8 ? 0 : key));
        DispatchCommand(static_cast<std::uint8_t>('0' + key));
        std::uint8_t a = Door.CurrentUser.Attribute, a2 = Door.CurrentUser.Attribute2;
        if (key < 8) {
            EXPECT_EQ(a, 0x5A ^ bit);
            EXPECT_EQ(a2, 0x80);
        } else {
            EXPECT_EQ(a, 0x5A);
            EXPECT_EQ(a2, 0x81);
        }
        bool on = key < 8 ? (a & bit) != 0 : (a2 & 1) != 0;
        EXPECT_EQ(Fake::LineOutput(), Goto(24, 12 + key) + kValue + (on ? " ON" : "OFF"));
        // Twice gives the record back as it was.
        DispatchCommand(static_cast<std::uint8_t>('0' + key));
        EXPECT_EQ(Door.CurrentUser.Attribute, 0x5A);
        EXPECT_EQ(Door.CurrentUser.Attribute2, 0x80);
    }
}

TEST_F(Switches, EdgeValues) {
    Door.CurrentUser = MakeUser({.attribute = 128, .attribute2 = 255});
    ToggleSwitch(128);
    EXPECT_EQ(Door.CurrentUser.Attribute, 0);
    ToggleSwitch2(1);
    EXPECT_EQ(Door.CurrentUser.Attribute2, 254);
    EXPECT_EQ(Fake::LineOutput(), Goto(24, 19) + kValue + "OFF" + Goto(24, 20) + kValue + "OFF");
}

TEST_F(Switches, ShowSwitchNeedsEveryBitOfTheValue) {
    ShowSwitch(0x03, 0x03, 2);
    ShowSwitch(0x01, 0x03, 3);
    EXPECT_EQ(Fake::LineOutput(), Goto(24, 14) + kValue + " ON" + Goto(24, 15) + kValue + "OFF");
}

class Flags : public Base {};

TEST_F(Flags, PromptTakesALowerCaseLetterAndEditsThatSet) {
    Door.CurrentUser = MakeUser({.flags = {0, 0xFF, 0, 0}});
    Fake::TypeLine("bx-x\r");
    EditFlags();
    EXPECT_EQ(Door.CurrentUser.Flags[1], 0xFD);   // "x-x" over XXXXXXXX: bit 1 cleared
    EXPECT_EQ(Fake::LineOutput(), kText + ". A,B,C,D ?" + Goto(50, 20) + "b" + Goto(58, 6) +
                                      "x-x" + Goto(58, 6) + kValue + "X-XXXXXX");
}

TEST_F(Flags, AClearSetTypedXDashXGivesFive) {
    Door.CurrentUser = MakeUser({});
    Fake::TypeLine("Ax-x\r");
    EditFlags();
    EXPECT_EQ(Door.CurrentUser.Flags[0], 5);
    const std::string& out = Fake::LineOutput();
    EXPECT_EQ(out.substr(out.rfind(Goto(58, 5))), Goto(58, 5) + kValue + "X-X-----");
}

TEST_F(Flags, PromptWaitsForASetLetter) {
    // E, Enter and an arrow key are no set letters: the prompt asks again at
    // column 50, and each ordinary key is echoed there. The arrow is one key
    // whole; a function key's "A" (SS3 P would be F1, ESC O A Up) never
    // opens set A.
    Door.CurrentUser = MakeUser({});
    Fake::TypeLine("E\r\x1b[D\x1bOA\x1b[1;2AdXXXXXXXX");
    EditFlags();
    EXPECT_EQ(Door.CurrentUser.Flags[3], 0xFF);
    EXPECT_EQ(Door.CurrentUser.Flags[0], 0);
    std::string again = Goto(50, 20);
    EXPECT_EQ(Fake::LineOutput(), kText + ". A,B,C,D ?" + again + "E" + again + "\r" + again +
                                      again + again + again + "d" + Goto(58, 8) + "XXXXXXXX" +
                                      Goto(58, 8) + kValue + "XXXXXXXX");
}

TEST_F(Flags, OnlyFlagCharactersAreTaken) {
    Door.CurrentUser = MakeUser({.flags = {0, 0, 0x0F, 0}});
    Fake::TypeLine("C-ab1X\r");
    EditFlags();
    EXPECT_EQ(Door.CurrentUser.Flags[2], 0x0E);   // "-X" over XXXX----: bit 0 off
}

TEST_F(Flags, CarrierLossStoresWhatWasTyped) {
    Door.CurrentUser = MakeUser({.flags = {0xFF, 0, 0, 0}});
    Fake::TypeLine("a--");
    EditFlags();
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(Door.CurrentUser.Flags[0], 0xFC);
}

}  // namespace
