// The X command over the fake terminal and line: the entry found by name in
// the info file, shown on a cleared screen, the wait for a key, both screens
// cleared and the form (which clears again) and values drawn again after
// every outcome.
#include <string>

#include "door/console/input.h"
#include "door/control/commands.h"
#include "door/extras/user_info.h"
#include "door/form/form.h"
#include "tests/unit/extras_test_support.h"

namespace {

using namespace FormTest;
using namespace ExtrasTest;
using Fixtures::MakeUser;

const std::string kPressAnyKey = "Press any key....";

class UserInfo : public Base {
protected:
    Fixtures::TempFolder folder;

    void SetUp() override {
        Base::SetUp();
        Door.CurrentUser = MakeUser({.name = "JOHN SMITH", .security = 5});
        Door.InfoFilePath = PathField(folder.Path("knownus.bbs"));
    }
    void WriteInfo(const std::string& bytes) {
        Fixtures::WriteFileBytes(folder.Path("knownus.bbs"), bytes);
    }
    // What the caller receives from the empty form and from the values.
    std::string FormBytes() {
        Fake::ClearOutput();
        DrawForm();
        std::string bytes = Fake::LineOutput();
        Fake::ClearOutput();
        return bytes;
    }
    std::string ValueBytes() {
        Fake::ClearOutput();
        ShowUserValues();
        std::string bytes = Fake::LineOutput();
        Fake::ClearOutput();
        return bytes;
    }
    // X with the keys typed at the wait; gives what the caller saw.
    std::string Run(const std::string& keys) {
        Fake::ClearOutput();
        Fake::TypeLine(keys);
        ShowUserInfo();
        return Fake::LineOutput();
    }
    // The caller's bytes of an entry shown, after a key k.
    std::string Shown(const std::string& entryLines, const std::string& echo = "k") {
        return kClearMessageLine + "\x1b[2J" + entryLines + kPressAnyKey + echo + "\x1b[2J" +
               FormBytes() + ValueBytes();
    }
};

TEST_F(UserInfo, Entries) {
    struct Case {
        const char* name;
        std::string user;
        std::string file;
        std::string shown;   // the entry's lines as sent, each with CR LF
    } cases[] = {
        {"the entry with its empty line, up to the next header", "JOHN SMITH",
         "notes before any header\r\n* JOHN SMITH  12-03-94\r\n\r\nCalls at night.\r\n"
         "* BOB NEWMAN\r\nBob's line\r\n",
         "* JOHN SMITH  12-03-94\r\n\r\nCalls at night.\r\n"},
        {"the last entry without a line end at the end", "JOHN SMITH",
         "*BOB\r\nb\r\n*JOHN SMITH\r\nfirst\r\nlast", "*JOHN SMITH\r\nfirst\r\nlast\r\n"},
        {"the last entry with its line end", "JOHN SMITH", "*JOHN SMITH\r\nlast\r\n",
         "*JOHN SMITH\r\nlast\r\n"},
        {"Ctrl-Z ends the entry with the file", "JOHN SMITH",
         "*JOHN SMITH\r\nlast\r\n\x1a" "gone\r\n", "*JOHN SMITH\r\nlast\r\n"},
        {"a header alone at the end", "JOHN SMITH", "*x\r\n*JOHN SMITH", "*JOHN SMITH\r\n"},
        {"the name anywhere in the header; the first fitting header wins", "JOHN",
         "* BOB\r\n* ALL ABOUT JOHN SMITH\r\none\r\n* JOHN DOE\r\ntwo\r\n",
         "* ALL ABOUT JOHN SMITH\r\none\r\n"},
        {"letter case does not matter", "JOHN SMITH", "* John Smith\r\nhi\r\n",
         "* John Smith\r\nhi\r\n"},
        {"an empty name matches the first header", "", "text\r\n* ANN\r\nann\r\n* BOB\r\nbob\r\n",
         "* ANN\r\nann\r\n"},
        {"only * in the first column starts an entry", "JOHN SMITH",
         "*JOHN SMITH\r\n *not a header\r\n  * nor this\r\nend\r\n*NEXT\r\n",
         "*JOHN SMITH\r\n *not a header\r\n  * nor this\r\nend\r\n"},
        {"the name in a line that is no header is not found there", "JOHN SMITH",
         "JOHN SMITH\r\n*JOHN SMITH 2\r\nx\r\n", "*JOHN SMITH 2\r\nx\r\n"},
        {"ANSI sequences go out unchanged", "JOHN SMITH", "*JOHN SMITH\r\n\x1b[1;31mred\r\n",
         "*JOHN SMITH\r\n\x1b[1;31mred\r\n"},
        {"CR-only and LF-only line ends", "JOHN SMITH", "*JOHN SMITH\rone\ntwo\r\n*X",
         "*JOHN SMITH\r\none\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Door.CurrentUser.Name.Assign(c.user);
        WriteInfo(c.file);
        const UserRecord before = Door.CurrentUser;
        EXPECT_EQ(Run("k"), Shown(c.shown));
        EXPECT_EQ(Fixtures::RecordBytes(Door.CurrentUser), Fixtures::RecordBytes(before));
    }
}

// The console sees the same: the lines with a line end each, the wait, the
// clear, the form and the values.
TEST_F(UserInfo, TheConsoleSeesTheEntryToo) {
    WriteInfo("*JOHN SMITH\r\nnote\r\n");
    Fake::ClearOutput();
    DrawForm();
    ShowUserValues();
    const std::string formAndValues = Fake::LocalOutput();
    Fake::ClearOutput();
    Fake::TypeLocal("\r");
    ShowUserInfo();
    EXPECT_EQ(Fake::LocalOutput(), "\x1b[22;1H\x1b[K\r\n\x1b[2J\x1b[H*JOHN SMITH\r\nnote\r\n" +
                                       kPressAnyKey + "\x1b[2J\x1b[H" + formAndValues);
}

TEST_F(UserInfo, NoEntryOrNoFileShowsAMessageAndTheValues) {
    struct {
        const char* name;
        std::string field;
        std::string file;
        std::string message;
    } cases[] = {
        {"no header fits", PathField(folder.Path("knownus.bbs")), "* BOB\r\nJOHN SMITH\r\n",
         "No Info found."},
        {"an empty file", PathField(folder.Path("knownus.bbs")), "", "No Info found."},
        {"no such file", PathField(folder.Path("none.bbs")), "", "Infofile not found."},
        {"a path of blanks", std::string(91, ' '), "", "Infofile not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteInfo(c.file);
        Door.InfoFilePath = c.field;
        EXPECT_EQ(Run(""), kClearMessageLine + Goto(1, 22) + c.message + ValueBytes());
    }
}

// Only Enter or a printable key ends the wait; other keys are not echoed.
TEST_F(UserInfo, TheWaitTakesEnterOrOnePrintableKey) {
    WriteInfo("*JOHN SMITH\r\n");
    EXPECT_EQ(Run("\r"), Shown("*JOHN SMITH\r\n", ""));
    EXPECT_EQ(Run("\x01\x7f\b\x1b[D~"), Shown("*JOHN SMITH\r\n", "~"));
    // The key after the one that ended the wait is left for the command loop.
    Run(" Q");
    EXPECT_EQ(GetCommandKey(false), 'Q');
}

// A hang-up ends the wait; the form is drawn again as after a key, and the
// command loop meets the lost carrier.
TEST_F(UserInfo, AHangUpEndsTheWait) {
    WriteInfo("*JOHN SMITH\r\n");
    EXPECT_EQ(Run(""), Shown("*JOHN SMITH\r\n", ""));
    EXPECT_TRUE(Door.InputCarrierLost);
}

TEST_F(UserInfo, LocalModeSendsNothingToTheLine) {
    Door.LocalMode = true;
    WriteInfo("*JOHN SMITH\r\nnote\r\n");
    Fake::TypeLocal("x");
    ShowUserInfo();
    EXPECT_EQ(Fake::LineOutput(), "");
    EXPECT_NE(Fake::LocalOutput().find("note\r\n" + kPressAnyKey + "x"), std::string::npos);
}

TEST_F(UserInfo, ManyInARowNeverRunOutOfDescriptors) {
    WriteInfo("*JOHN SMITH\r\nnote\r\n*BOB\r\n");
    int before = OpenDescriptors();
    for (int i = 0; i < 1500; ++i) {
        Fake::Reset();
        Door.CurrentUser.Name.Assign(i % 2 ? "JOHN SMITH" : "NOBODY");
        Fake::TypeLine("xk");
        DispatchCommand(GetCommandKey(true));
        ASSERT_EQ(OpenDescriptors(), before) << "after " << i + 1;
    }
}

}  // namespace
