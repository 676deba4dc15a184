// The M command over the fake terminal and line: macro files as small
// fixtures, the fields each one sets, and exactly what is redrawn where.
#include <sstream>
#include <string>
#include <vector>

#include "door/console/convert.h"
#include "door/console/input.h"
#include "door/control/commands.h"
#include "door/extras/macro.h"
#include "tests/unit/extras_test_support.h"

namespace {

using namespace FormTest;
using namespace ExtrasTest;
using Fixtures::MakeUser;

// The user on the form before each case.
const std::array<std::uint8_t, 4> kFlags = {0xAC, 0x00, 0x5A, 0xFF};
// These values differ from the results the file cases store, so a value that was written can be
// told from one left alone.
constexpr std::uint16_t kSecurity = 50, kCredit = 7;
// NOKILL starts on and IGNOREDL off, which gives NOKILL OFF a bit to clear and IGNOREDL ON a bit
// to set.
constexpr std::uint8_t kAttribute = kNoKill;

// A FLAGS line redraws all four sets, rows 5 to 8, even when it changes one or none, so the
// expected text always holds four rows.
std::string Flags(std::array<std::uint8_t, 4> f) {
    std::string s;
    for (int n = 0; n < 4; ++n) s += Goto(58, 5 + n) + FlagByteToText(f[n]);
    return s;
}
// The number is right-aligned in five places, so a short value fully covers a longer one drawn
// before it.
std::string Security(std::uint16_t v) { return Goto(61, 9) + WordToText(v, 5); }
std::string Credit(std::uint16_t v) { return Goto(44, 15) + WordToText(v, 5); }
// " ON" has a leading blank to fill the same three places as "OFF".
std::string NoKill(bool on) { return Goto(24, 16) + (on ? " ON" : "OFF"); }
std::string IgnoreDl(bool on) { return Goto(24, 17) + (on ? " ON" : "OFF"); }

// Each test gets a folder of its own with the macro path pointing into it. The file itself exists
// only once WriteMacros has run, so a test must write it before it expects a scan to find
// anything.
class Macro : public Base {
protected:
    // The folder belongs to the fixture and not to SetUp, so it outlives the repeated SetUp calls
    // in the table tests and the paths built from it stay good.
    Fixtures::TempFolder folder;

    // Table tests call this again for each case to put the user back to the starting values.
    void SetUp() override {
        Base::SetUp();
        Door.CurrentUser = MakeUser({.name = "JOHN SMITH", .attribute = kAttribute, .flags = kFlags,
                                     .credit = kCredit, .security = kSecurity});
        Door.MacroFilePath = PathField(folder.Path("macros.bbs"));
    }
    void WriteMacros(const std::string& bytes) {
        Fixtures::WriteFileBytes(folder.Path("macros.bbs"), bytes);
    }
    // Runs M with the typed keys; gives what the caller saw after the
    // message line was cleared.
    std::string Run(const std::string& keys) {
        // Earlier output is dropped first, so a test that calls Run twice sees only what the
        // second scan sent.
        Fake::ClearOutput();
        Fake::TypeLine(keys);
        ApplyMacro();
        const std::string& out = Fake::LineOutput();
        // The prompt and the echo of the name come before the cleared message line and are cut off
        // here; PromptAndNameEntry checks them. If the line was never cleared, the whole output is
        // returned, so the failure shows what was sent.
        std::size_t at = out.find(kClearMessageLine);
        EXPECT_NE(at, std::string::npos) << "the message line is cleared";
        return at == std::string::npos ? out : out.substr(at + kClearMessageLine.size());
    }
};

// The last line gets an end as well, so a case about a file without a final line end writes its
// bytes out directly.
std::string Lines(std::initializer_list<const char*> lines, const char* end = "\r\n") {
    std::string s;
    for (const char* l : lines) s += std::string(l) + end;
    return s;
}

// The defaults are the starting user and an empty drawing, so a case that gives only a file and
// keys expects no field to change and nothing to be drawn.
struct Case {
    const char* name;
    std::string file;
    std::string keys;                       // the macro name as typed
    std::array<std::uint8_t, 4> flags = kFlags;
    std::uint16_t security = kSecurity;
    std::uint16_t credit = kCredit;
    std::uint8_t attribute = kAttribute;
    std::string drawn{};                    // everything sent after the message line
};

// A header matches the typed name in any letter case, and its lines are applied in file order up
// to the next header. That next header is used up as the end of the body and not compared, which
// is why an adjacent macro of the same name is passed over, while one with another macro between
// is found and applied too.
TEST_F(Macro, Files) {
    // SECURITY with its blank, 243 blanks and 123 fill exactly the 255 characters that are kept;
    // the other 45 look like a NETMAILCREDIT line. If some of them were kept, the security would
    // be no number and give 0; if they were read as a line of their own, the credit would become
    // 9.
    const std::string longLine = "SECURITY " + std::string(243, ' ') + "123" +
                                 "NETMAILCREDIT 0000000000000000000000000000009";
    // The case depends on the exact length, so a miscount in the literals stops the test here.
    ASSERT_EQ(longLine.size(), 300u);
    // In the first case set A starts as 0xAC, which is 00110101 from bit 0 up. XX sets bits 0 and
    // 1, -- clears 2 and 3, O turns bit 4 on and III keeps the rest, giving 11001101, or 0xB3. In
    // "FLAGS A SECURITY 5" the word SECURITY stands in the flag columns and changes no flag; once
    // FLAGS has taken its part off the line, the remainder is seen as a SECURITY line and stores
    // 5.
    const Case cases[] = {
        {"the sysop's example: X sets, - clears, O inverts, I keeps",
         Lines({"MACRONAME Sysop", "FLAGS A XX--OIII", "SECURITY 100"}), "sysop\r",
         {0xB3, 0x00, 0x5A, 0xFF}, 100, kCredit, kAttribute,
         Flags({0xB3, 0x00, 0x5A, 0xFF}) + Goto(61, 9) + "  100"},
        {"keywords in small letters",
         Lines({"macroname sysop", "flags b xxxxxxxx", "security 100", "netmailcredit 300",
                "nokill    off", "ignoredl on"}),
         "SYSOP\r", {0xAC, 0xFF, 0x5A, 0xFF}, 100, 300, kIgnoreDownload,
         Flags({0xAC, 0xFF, 0x5A, 0xFF}) + Security(100) + Credit(300) + NoKill(false) +
             IgnoreDl(true)},
        {"O inverts every flag, set or clear, in either case",
         Lines({"MACRONAME A", "FLAGS A OoOoOoOo"}), "A\r", {0x53, 0x00, 0x5A, 0xFF}, kSecurity,
         kCredit, kAttribute, Flags({0x53, 0x00, 0x5A, 0xFF})},
        {"a short flag text leaves the later flags", Lines({"MACRONAME A", "FLAGS A X"}), "A\r",
         {0xAD, 0x00, 0x5A, 0xFF}, kSecurity, kCredit, kAttribute, Flags({0xAD, 0x00, 0x5A, 0xFF})},
        {"characters after column 16 are ignored", Lines({"MACRONAME A", "FLAGS C XXXXXXXX--"}),
         "A\r", {0xAC, 0x00, 0xFF, 0xFF}, kSecurity, kCredit, kAttribute,
         Flags({0xAC, 0x00, 0xFF, 0xFF})},
        {"a set letter other than A to D stores nothing, all four redrawn",
         Lines({"MACRONAME A", "FLAGS E XXXXXXXX"}), "A\r", kFlags, kSecurity, kCredit,
         kAttribute, Flags(kFlags)},
        {"several blanks before the name", Lines({"MACRONAME      Sysop", "SECURITY 10"}),
         "Sysop\r", kFlags, 10, kCredit, kAttribute, Security(10)},
        {"column 10 is a separator of any kind", Lines({"MACRONAME=Sysop", "SECURITY 10"}),
         "Sysop\r", kFlags, 10, kCredit, kAttribute, Security(10)},
        {"a header name with a trailing blank matches no typed name",
         Lines({"MACRONAME Sysop ", "SECURITY 10"}), "Sysop \r"},
        {"an empty name matches headers without one; the header ending a body is skipped",
         Lines({"MACRONAME", "SECURITY 1", "MACRONAME OTHER", "NOKILL    OFF", "MACRONAME   ",
                "NETMAILCREDIT 2"}),
         "\r", kFlags, 1, 2, kAttribute, Security(1) + Credit(2)},
        {"a typed name does not match a header without one",
         Lines({"MACRONAME", "SECURITY 1"}), "X\r"},
        {"two macros of one name with another between: both, in file order",
         Lines({"MACRONAME A", "SECURITY 10", "NETMAILCREDIT 5", "MACRONAME B", "SECURITY 20",
                "MACRONAME A", "SECURITY 11"}),
         "a\r", kFlags, 11, 5, kAttribute, Security(10) + Credit(5) + Security(11)},
        {"the second of two adjacent macros of one name is never looked at",
         Lines({"MACRONAME A", "SECURITY 10", "MACRONAME A", "SECURITY 11"}), "A\r", kFlags, 10,
         kCredit, kAttribute, Security(10)},
        {"keywords away from column 1, comments and keywords before any header",
         Lines({"SECURITY 1", "MACRONAME A", " SECURITY 10", "\tNOKILL    OFF", "set the level:",
                "", "NETMAILCREDITS 3"}),
         "A\r", kFlags, kSecurity, 3, kAttribute, Credit(3)},
        {"no header of that name", Lines({"MACRONAME A", "SECURITY 10"}), "B\r"},
        {"NOKILL with four blanks", Lines({"MACRONAME A", "NOKILL    OFF"}), "A\r", kFlags,
         kSecurity, kCredit, 0, NoKill(false)},
        {"NOKILL with one blank is too short and only redrawn",
         Lines({"MACRONAME A", "NOKILL OFF"}), "A\r", kFlags, kSecurity, kCredit, kAttribute,
         NoKill(true)},
        {"IGNOREDL ON", Lines({"MACRONAME A", "IGNOREDL ON"}), "A\r", kFlags, kSecurity, kCredit,
         kNoKill | kIgnoreDownload, IgnoreDl(true)},
        {"ON with a trailing blank changes nothing", Lines({"MACRONAME A", "IGNOREDL ON "}),
         "A\r", kFlags, kSecurity, kCredit, kAttribute, IgnoreDl(false)},
        {"more letters after a keyword", Lines({"MACRONAME A", "IGNOREDL:ON", "NOKILLED  OFF"}),
         "A\r", kFlags, kSecurity, kCredit, kIgnoreDownload, IgnoreDl(true) + NoKill(false)},
        {"a SECURITY that is not a number gives 0", Lines({"MACRONAME A", "SECURITY abc"}), "A\r",
         kFlags, 0, kCredit, kAttribute, Security(0)},
        {"a trailing blank makes a number no number", Lines({"MACRONAME A", "SECURITY 100 "}),
         "A\r", kFlags, 0, kCredit, kAttribute, Security(0)},
        {"leading blanks and other separators", Lines({"MACRONAME A", "SECURITY=   42",
                                                        "NETMAILCREDIT:70000"}),
         "A\r", kFlags, 42, 70000 & 0xFFFF, kAttribute, Security(42) + Credit(70000 & 0xFFFF)},
        {"each keyword sees the line as the one before left it",
         Lines({"MACRONAME A", "FLAGS A SECURITY 5"}), "A\r", kFlags, 5, kCredit, kAttribute,
         Flags(kFlags) + Security(5)},
        {"a line of 300 characters: the first 255 count, the rest is skipped",
         Lines({"MACRONAME A", longLine.c_str(), "NOKILL    OFF"}), "A\r", kFlags, 123, kCredit,
         0, Security(123) + NoKill(false)},
        {"CR-only line ends", Lines({"MACRONAME A", "SECURITY 10", "NOKILL    OFF"}, "\r"), "A\r",
         kFlags, 10, kCredit, 0, Security(10) + NoKill(false)},
        {"LF-only line ends", Lines({"MACRONAME A", "SECURITY 10", "NOKILL    OFF"}, "\n"), "A\r",
         kFlags, 10, kCredit, 0, Security(10) + NoKill(false)},
        {"Ctrl-Z ends the file", Lines({"MACRONAME A", "SECURITY 10", "\x1aNOKILL    OFF"}), "A\r",
         kFlags, 10, kCredit, kAttribute, Security(10)},
        {"the last line without a line end", "MACRONAME A\r\nSECURITY 10", "A\r", kFlags, 10,
         kCredit, kAttribute, Security(10)},
        {"an empty file", "", "A\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework sets up once for the whole test, so without this call the fields
        // changed by one case would be the start of the next.
        SetUp();
        WriteMacros(c.file);
        // The comparison is exact, so it also catches a field drawn twice, in the wrong order or
        // without need.
        EXPECT_EQ(Run(c.keys), c.drawn);
        // What was drawn does not prove what was stored, so the record is checked separately.
        const UserRecord& u = Door.CurrentUser;
        for (int n = 0; n < 4; ++n) EXPECT_EQ(u.Flags[n], c.flags[n]) << "set " << n;
        EXPECT_EQ(u.Security.Get(), c.security);
        EXPECT_EQ(u.Credit.Get(), c.credit);
        EXPECT_EQ(u.Attribute, c.attribute);
    }
}

// Only the fields of the five keywords ever change.
TEST_F(Macro, NothingElseOfTheRecordChanges) {
    // The other fields and the fill bytes get values that are not zero, so a stray write into them
    // would show. The attribute 0xC5 carries further bits, which have to survive the two switches.
    UserRecord before = MakeUser({.name = "JOHN SMITH", .location = "TOWN", .password = "PW",
                                  .attribute = 0xC5, .flags = kFlags, .credit = 1, .pending = 2,
                                  .security = 3, .timesCalled = 4, .attribute2 = 0xFF,
                                  .textFill = 0x5A});
    Door.CurrentUser = before;
    WriteMacros(Lines({"MACRONAME A", "FLAGS D --------", "SECURITY 9", "NETMAILCREDIT 8",
                       "NOKILL    ON", "IGNOREDL ON"}));
    Run("A\r");
    // The expected record is a copy with only the five keywords' fields changed: eight dashes
    // clear the fourth flag set from 0xFF to 0, and both switches are added to the bits already
    // there.
    UserRecord expected = before;
    expected.Flags[3] = 0;
    expected.Security.Set(9);
    expected.Credit.Set(8);
    expected.Attribute = 0xC5 | kNoKill | kIgnoreDownload;
    // Comparing the raw bytes covers the whole record, including parts that have no accessor in
    // this test.
    EXPECT_EQ(Fixtures::RecordBytes(Door.CurrentUser), Fixtures::RecordBytes(expected));
}

// The prompt after the echoed key, the name in its slot, then the message
// line: no colour is sent except the editor's redraw of the name.
TEST_F(Macro, PromptAndNameEntry) {
    // The name appears twice on each side: first as the echo of the typed keys, then redrawn from
    // column 51 in the value colour with 15 blanks after its five letters, which fills the 20
    // places.
    WriteMacros(Lines({"MACRONAME Sysop", "SECURITY 100"}));
    Fake::TypeLine("Sysop\r");
    ApplyMacro();
    // The caller's prompt has no leading ". ".
    EXPECT_EQ(Fake::LineOutput(), "Macroname ?" + Goto(51, 20) + "Sysop" + Goto(51, 20) + kValue +
                                      "Sysop" + std::string(15, ' ') + kClearMessageLine +
                                      Security(100));
    EXPECT_EQ(Fake::LocalOutput(), ". Macroname ?\x1b[20;51HSysop\x1b[20;51H" + kValue + "Sysop" +
                                       std::string(15, ' ') + "\x1b[22;1H\x1b[K\r\n\x1b[9;61H  100");
}

// Of the 23 letters typed, the first 20 make the name and match a header of exactly that length;
// with more or fewer kept, the security would not become 77.
TEST_F(Macro, TheNameIsTwentyCharactersAtMost) {
    WriteMacros(Lines({"MACRONAME ABCDEFGHIJKLMNOPQRST", "SECURITY 77"}));
    Fake::TypeLine("abcdefghijklmnopqrstuvw\r");
    ApplyMacro();
    EXPECT_EQ(Door.CurrentUser.Security.Get(), 77);
}

// A missing file, a blank path and a folder all end in the same message on row 22, and the record
// stays byte for byte as it was.
TEST_F(Macro, FileNotFound) {
    struct {
        const char* name;
        std::string field;
    } cases[] = {
        {"no such file", PathField(folder.Path("none.bbs"))},
        {"a path of blanks", std::string(91, ' ')},
        {"a folder", PathField(folder.dir)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Door.MacroFilePath = c.field;
        EXPECT_EQ(Run("A\r"), Goto(1, 22) + "Macro file not found.");
        EXPECT_EQ(Fixtures::RecordBytes(Door.CurrentUser),
                  Fixtures::RecordBytes(MakeUser({.name = "JOHN SMITH", .attribute = kAttribute,
                                                  .flags = kFlags, .credit = kCredit,
                                                  .security = kSecurity})));
    }
}

// The first 79 characters of the field make the name: of a path of 80,
// the file named by all 80 is never opened.
TEST_F(Macro, TheNameIsTheFirst79CharactersOfTheField) {
    // Both names start alike and differ only in the last character. With just the longer file
    // present the scan finds none; once the shorter one exists, the value 79 tells which of the
    // two was read.
    std::string path80 = folder.dir + "/";
    path80.resize(80, 'm');
    std::string path79 = path80.substr(0, 79);
    Fixtures::WriteFileBytes(path80, Lines({"MACRONAME A", "SECURITY 80"}));
    Door.MacroFilePath = PathField(path80);
    EXPECT_EQ(Run("A\r"), Goto(1, 22) + "Macro file not found.");
    Fixtures::WriteFileBytes(path79, Lines({"MACRONAME A", "SECURITY 79"}));
    EXPECT_EQ(Run("A\r"), Security(79));
}

// A caller may not give a user a level above his own, from a macro no more
// than from the editor; the capped value is what the form shows.
TEST_F(Macro, SecurityIsCappedAtTheCallersLevel) {
    // The stored value is the smaller of the macro's number and the caller's level. "-1" is read
    // as 65535, so it ends at the cap of 50 and does not become a low level. The cap holds in
    // local mode too: 65535 becomes 65000.
    struct {
        bool local;
        std::uint16_t caller;
        const char* value;
        std::uint16_t stored;
    } cases[] = {
        {false, 50, "100", 50}, {false, 50, "50", 50}, {false, 50, "49", 49},
        {false, 50, "-1", 50},  {true, 65000, "65535", 65000}, {true, 65000, "64999", 64999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SetUp();
        Door.LocalMode = c.local;
        Door.CallerSecurity = c.caller;
        WriteMacros(Lines({"MACRONAME A"}) + "SECURITY " + c.value + "\r\n");
        // Run looks for the cleared message line in what the caller was sent, and in local mode
        // that is nothing, so this branch calls ApplyMacro itself and looks at the local screen.
        if (c.local) {
            Fake::TypeLocal("A\r");
            ApplyMacro();
            EXPECT_EQ(Fake::LineOutput(), "");
            EXPECT_NE(Fake::LocalOutput().find("\x1b[9;61H" + WordToText(c.stored, 5)),
                      std::string::npos);
        } else {
            EXPECT_EQ(Run("A\r"), Security(c.stored));
        }
        EXPECT_EQ(Door.CurrentUser.Security.Get(), c.stored);
    }
}

// The caller hangs up while typing the name: the scan runs with the name
// typed so far, and the command loop meets the lost carrier afterwards.
TEST_F(Macro, HangUpDuringTheNameStillScans) {
    // No Enter is typed: the input runs out after "Sys", and the header has just those three
    // letters, so a stored 5 proves that the scan ran with the unfinished name.
    WriteMacros(Lines({"MACRONAME SYS", "SECURITY 5"}));
    Fake::TypeLine("Sys");
    ApplyMacro();
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(Door.CurrentUser.Security.Get(), 5);
}

// The file is closed after every scan, whatever it met.
TEST_F(Macro, ManyInARowNeverRunOutOfDescriptors) {
    // The rounds take turns between macro B, macro A and a name that is not in the file, so scans
    // with and without a match are both covered. The count is compared after each round, which
    // points to the first one that leaves a descriptor open.
    WriteMacros(Lines({"MACRONAME A", "SECURITY 1", "MACRONAME B", "SECURITY 2"}));
    int before = OpenDescriptors();
    for (int i = 0; i < 2000; ++i) {
        Fake::Reset();
        Fake::TypeLine(i % 3 == 0 ? "m" : i % 3 == 1 ? "mA\r" : "mnone\r");
        Fake::TypeLine(i % 3 == 0 ? "B\r" : "");
        // The leading m is read as a command key and dispatched, and the rest of the queue is left
        // for the name prompt, as when a caller types it.
        DispatchCommand(GetCommandKey(true));
        ASSERT_EQ(OpenDescriptors(), before) << "after " << i + 1;
    }
    // The last round is number 1999, and 1999 % 3 is 1, so macro A ran last and its value of 1
    // remains.
    EXPECT_EQ(Door.CurrentUser.Security.Get(), 1);
}

}  // namespace
