// The journal's entries for Users.Bbs: one line each, whatever a damaged
// record holds, the switches and flag sets as a sysop reads them, and no
// password value ever.
#include <gtest/gtest.h>

#include "door/state/journal.h"
#include "door/userfile/change_journal.h"
#include "tests/support/fixtures.h"

namespace {

const UserField* Field(const char* name) {
    for (const UserField& f : UserFields())
        if (std::string(f.name) == name) return &f;
    return nullptr;
}

TEST(ChangeJournal, TextsStayOnOneLineAndThePasswordIsOnlyChanged) {
    const struct {
        std::string_view text;
        const char* quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"two\r\nlines", "\"two\\x0d\\x0alines\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"\x1b[2J\x7f", "\"\\x1b[2J\\x7f\""},
        {"caf\x82", "\"caf\x82\""},   // a code page 437 letter as stored
    };
    for (const auto& c : cases) EXPECT_EQ(JournalQuoted(c.text), c.quoted) << c.quoted;

    WriteBackResult r;
    r.outcome = WriteBackOutcome::Written;
    r.number = 7;
    r.before = Fixtures::MakeUser({.name = "ANN\nX", .password = "OLDPASS", .flags = {0, 0x81, 0, 0}});
    r.after = r.before;
    r.after.Password.Assign("NEWPASS");
    r.after.Attribute = kNoKill;
    r.after.Flags[1] = 0x03;
    r.after.TodayK.Set(static_cast<std::uint16_t>(-5));
    r.changed = {Field("Password"), Field("NoKill"), Field("FlagsB"), Field("TodayK")};
    const std::string entry = ChangeJournalEntry(r);
    EXPECT_EQ(entry, "user 7 \"ANN\\x0aX\": Password changed, NoKill OFF -> ON, FlagsB X------X -> XX------, "
                     "TodayK 0 -> -5");
    EXPECT_EQ(entry.find("PASS"), std::string::npos);
}

}  // namespace
