// The values of CurrentUser in their slots: what the caller receives for a
// varied record, the password in either mode, and the early stop when the
// caller types ahead, with the waiting key then read by the command loop.
#include <string>
#include <vector>

#include "door/console/input.h"
#include "door/form/form.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::MakeUser;

UserRecord Varied() {
    return MakeUser({.name = "A VERY LONG NAME OF THIRTY-FIVE CHS",
                     .location = "OSLO",
                     .password = "SECRET",
                     .businessPhone = "555-0100",
                     .homePhone = "1",
                     .lastTime = "9:5",
                     .lastDate = "1-2-93",
                     .attribute = 0b10100101,
                     .flags = {1, 0, 0, 128},
                     .credit = 65535,
                     .pending = 7,
                     .security = 100,
                     .timesCalled = 12345,
                     .uploads = 1,
                     .downloads = 22,
                     .uploadsK = 333,
                     .downloadsK = 4444,
                     .todayK = -5,
                     .elapsed = -32768,
                     .screenLength = 24,
                     .lastPwdChange = 255,
                     .attribute2 = 0xFF});
}

struct SlotWrite {
    int column, row;
    std::string text;
};

// The slots in the order they are written, as the form's values are laid
// out: column, row and the exact text.
std::vector<SlotWrite> VariedSlots() {
    return {
        {9, 5, kValue + "A VERY LONG NAME OF THIRTY-FIVE CHS"},
        {13, 6, std::string("OSLO").append(21, ' ')},
        {13, 7, std::string(7, '\xFE') + std::string(8, ' ')},
        {18, 8, "555-0100    "},
        {18, 9, std::string("1").append(11, ' ')},
        {20, 10, " 24"},
        {58, 5, "X-------"},
        {58, 6, "--------"},
        {58, 7, "--------"},
        {58, 8, "-------X"},
        {61, 9, "  100"},
        {24, 12, " ON"}, {24, 13, "OFF"}, {24, 14, " ON"}, {24, 15, "OFF"},
        {24, 16, "OFF"}, {24, 17, " ON"}, {24, 18, "OFF"}, {24, 19, " ON"},
        {24, 20, " ON"},
        {44, 12, "    1"},
        {73, 12, "  333"},
        {44, 13, "   22"},
        {73, 13, " 4444"},
        {44, 14, "   -5"},
        {73, 14, "-32768"},
        {44, 15, "65535"},
        {73, 15, "    7"},
        {44, 16, "12345"},
        {74, 16, " 255"},
        {37, 18, "9:5"},
        {46, 18, "1-2-93"},
        {61, 18, "   42"},
        {70, 18, "   99"},
    };
}

std::string Joined(const std::vector<SlotWrite>& slots, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += Goto(slots[i].column, slots[i].row) + slots[i].text;
    return s;
}

class FormValues : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        Door.CurrentUser = Varied();
        Door.CurrentRecordNumber = 42;
        Door.LastUserNumber = 99;
    }
};

TEST_F(FormValues, VariedRecordInItsSlots) {
    ShowUserValues();
    auto slots = VariedSlots();
    // The colour goes out once, in front of the name (the first slot's text).
    EXPECT_EQ(Fake::LineOutput(), Joined(slots, slots.size()));
}

TEST_F(FormValues, ShortNameBlanksTheRestOfTheSlot) {
    Door.CurrentUser = MakeUser({.name = "TEN CHARS.", .lastTime = "00:00", .lastDate = "01-01-90"});
    Door.CurrentRecordNumber = 0;
    ShowUserValues();
    const std::string& out = Fake::LineOutput();
    EXPECT_EQ(out.substr(0, Goto(9, 5).size() + kValue.size() + 35),
              Goto(9, 5) + kValue + "TEN CHARS." + std::string(25, ' '));
    EXPECT_NE(out.find(Goto(61, 18) + "    0"), std::string::npos);
}

TEST_F(FormValues, PasswordInPublicModeIsPadded) {
    Door.PrivateMode = false;
    ShowUserValues();
    EXPECT_NE(Fake::LineOutput().find(Goto(13, 7) + "SECRET" + std::string(9, ' ')),
              std::string::npos);
    Fake::Reset();
    Door.PrivateMode = true;
    Door.CurrentUser.Password.Assign("");
    ShowUserValues();
    EXPECT_NE(Fake::LineOutput().find(Goto(13, 7) + std::string(7, '\xFE') + std::string(8, ' ')),
              std::string::npos);
}

TEST_F(FormValues, LocalScreenGetsTheSameTexts) {
    ShowUserValues();
    auto slots = VariedSlots();
    std::string want;
    for (const SlotWrite& s : slots)
        want += "\x1b[" + std::to_string(s.row) + ";" + std::to_string(s.column) + "H" + s.text;
    EXPECT_EQ(Fake::LocalOutput(), want);
}

// A damaged record whose texts hold control bytes: escape sequences, line
// ends, a bell. Both sides show each as a blank in its column, so nothing
// reaches either terminal that could move its cursor, clear it, retitle it
// or switch its modes; the record keeps its bytes.
TEST_F(FormValues, ControlBytesOfARecordShowAsBlanksOnBothSides) {
    Door.PrivateMode = false;
    Door.CurrentUser = MakeUser({.name = "A\x1b" "c\x1b[?1049hB",
                                 .location = "\r\nX\x7f",
                                 .password = "\x1b]0;T\x07",
                                 .lastDate = "\x1b[2J"});
    const UserRecord before = Door.CurrentUser;
    ShowUserValues();
    const std::string& local = Fake::LocalOutput();
    EXPECT_NE(local.find("\x1b[5;9H" + kValue + "A c [?1049hB" + std::string(23, ' ')),
              std::string::npos);
    EXPECT_NE(local.find("\x1b[6;13H  X " + std::string(21, ' ')), std::string::npos);
    EXPECT_NE(local.find("\x1b[7;13H ]0;T " + std::string(9, ' ')), std::string::npos);
    EXPECT_NE(local.find("\x1b[18;46H [2J"), std::string::npos);
    const std::string& line = Fake::LineOutput();
    EXPECT_NE(line.find(Goto(9, 5) + kValue + "A c [?1049hB" + std::string(23, ' ')),
              std::string::npos);
    EXPECT_NE(line.find(Goto(13, 6) + "  X " + std::string(21, ' ')), std::string::npos);
    EXPECT_NE(line.find(Goto(13, 7) + " ]0;T " + std::string(9, ' ')), std::string::npos);
    EXPECT_NE(line.find(Goto(46, 18) + " [2J"), std::string::npos);
    for (const std::string* side : {&local, &line})
        for (const char* bad : {"\x1b" "c", "\x1b[?", "\x1b]", "\x07", "\r", "\n", "\x7f", "\x1b[2J"})
            EXPECT_EQ(side->find(bad), std::string::npos) << static_cast<int>(bad[1]);
    EXPECT_EQ(Fixtures::RecordBytes(Door.CurrentUser), Fixtures::RecordBytes(before));
}

// Where the writing stops when a key is waiting from the start: after the
// first slot, or after the four flag sets together.
TEST_F(FormValues, TypeAheadStopsAfterTheCurrentSlot) {
    auto slots = VariedSlots();
    Fake::TypeLine(">");
    ShowUserValues();
    EXPECT_EQ(Fake::LineOutput(), Joined(slots, 1));
    // The key is still there for the command loop.
    Fake::ClearOutput();
    EXPECT_EQ(GetCommandKey(false), '>');
}

// A key that arrives while slot k is being written (each slot is a cursor
// placing and a text, two writes to the line) stops the writing after slot
// k; the four flag sets count as one slot.
TEST_F(FormValues, KeyArrivingMidWayStopsAfterThatSlot) {
    auto slots = VariedSlots();
    struct Case {
        int arrivesInSlot;       // 1-based, in the order of writing
        std::size_t written;     // slot writes that reach the caller
    } cases[] = {
        {1, 1}, {6, 6},
        {7, 10}, {8, 10}, {10, 10},   // flag sets A to D
        {11, 11}, {12, 12}, {20, 20}, {33, 33}, {34, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrivesInSlot);
        Fake::Reset();
        Fake::TypeLineAfterWrites(2 * c.arrivesInSlot - 1, "<");
        ShowUserValues();
        EXPECT_EQ(Fake::LineOutput(), Joined(slots, c.written));
        EXPECT_EQ(GetCommandKey(false), '<');
    }
}

TEST_F(FormValues, ACharacterAtThePortDoesNotStopALocalDoor) {
    Door.LocalMode = true;
    Fake::TypeLine("x");
    ShowUserValues();
    EXPECT_NE(Fake::LocalOutput().find("   99"), std::string::npos);
    EXPECT_EQ(Fake::LineOutput(), "");
}

TEST_F(FormValues, ALocalKeyStopsTheWritingOnBothSides) {
    auto slots = VariedSlots();
    Fake::TypeLocal("n");
    ShowUserValues();
    EXPECT_EQ(Fake::LineOutput(), Joined(slots, 1));
    EXPECT_EQ(GetCommandKey(false), 'N');
}

}  // namespace
