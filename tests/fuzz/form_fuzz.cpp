// A record of any 158 bytes on the form: length bytes above their
// capacity, control bytes and escape sequences in its texts, every number
// at its extremes. ShowUserValues over the form DrawForm drew, on the fake
// terminal and line; both sides drawn on the model screen. What must hold:
//   - the empty form fits the model (checked once) and the record is not
//     changed by being shown;
//   - the console gets nothing but the door's own sequences: no escape
//     sequence, line end or control byte of the record reaches it;
//   - every value lands in its slot, as the form's value table says, and
//     no cell outside the slots differs from the empty form;
//   - the caller gets the very same text, the record's control bytes as
//     blanks too, and his screen shows what the console's does;
//   - in private mode the password slot shows the seven squares whatever
//     the password is; in LocalMode nothing goes to the line.
// Input: 158 bytes of record, then a mode byte (bit 0 private, bit 1
// LocalMode), two bytes of record number and two of the last user number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/console/convert.h"
#include "door/console/remote.h"
#include "door/form/form.h"
#include "tests/fuzz/fuzz_door.h"
#include "tests/fuzz/fuzz_screen.h"

namespace {

struct ExpectedSlot {
    int column, row, width;
    std::string text;
    bool signedNumber = false;
};

std::string Padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return ControlsAsBlanks(s);
}

std::string Switch(std::uint8_t value, std::uint8_t bit) { return (value & bit) ? " ON" : "OFF"; }

// The value table of the form, written out again here as the oracle.
std::vector<ExpectedSlot> Expected(const UserRecord& u) {
    std::vector<ExpectedSlot> v = {
        {9, 5, 35, Padded(u.Name.View(), 35)},
        {13, 6, 25, Padded(u.Location.View(), 25)},
        {13, 7, 15, Door.PrivateMode ? std::string(7, '\xFE') + std::string(8, ' ')
                                     : Padded(u.Password.View(), 15)},
        {18, 8, 12, Padded(u.BusinessPhone.View(), 12)},
        {18, 9, 12, Padded(u.HomePhone.View(), 12)},
        {20, 10, 3, WordToText(u.ScreenLength.Get(), 3)},
        {61, 9, 5, WordToText(u.Security.Get(), 5)},
        {44, 12, 5, WordToText(u.Uploads.Get(), 5)},
        {73, 12, 5, WordToText(u.UploadsK.Get(), 5)},
        {44, 13, 5, WordToText(u.Downloads.Get(), 5)},
        {73, 13, 5, WordToText(u.DownloadsK.Get(), 5)},
        {44, 14, 6, IntToText(u.TodayK.GetSigned(), 6), true},
        {73, 14, 6, IntToText(u.Elapsed.GetSigned(), 6), true},
        {44, 15, 5, WordToText(u.Credit.Get(), 5)},
        {73, 15, 5, WordToText(u.Pending.Get(), 5)},
        {44, 16, 5, WordToText(u.TimesCalled.Get(), 5)},
        {74, 16, 4, ByteToText(u.LastPwdChange, 4)},
        {61, 18, 5, WordToText(static_cast<std::uint16_t>(Door.CurrentRecordNumber), 5)},
        {70, 18, 5, WordToText(Door.LastUserNumber, 5)},
        {24, 20, 3, Switch(u.Attribute2, 1)},
    };
    for (int set = 0; set < 4; ++set) v.push_back({58, 5 + set, 8, FlagByteToText(u.Flags[set])});
    for (int bit = 0; bit < 8; ++bit)
        v.push_back({24, 12 + bit, 3, Switch(u.Attribute, static_cast<std::uint8_t>(1 << bit))});
    // The last call as stored: the placeholder keeps what a shorter text
    // does not cover.
    std::string time = ControlsAsBlanks(u.LastTime.View()), date = ControlsAsBlanks(u.LastDate.View());
    v.push_back({37, 18, static_cast<int>(time.size()), time});
    v.push_back({46, 18, static_cast<int>(date.size()), date});
    // A number is never cut: one wider than its slot takes the columns to
    // its right (a screen length of five digits).
    for (ExpectedSlot& s : v) s.width = static_cast<int>(s.text.size());
    return v;
}

void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "form_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// IntToText's width 6 above: a negative five-digit value takes a sixth
// column, to the right of the slot's five; a shorter one is right-aligned
// in five, so the sixth column keeps the form's blank.
void FixSignedSlots(std::vector<ExpectedSlot>& slots, const FuzzScreen::Screen& form) {
    for (ExpectedSlot& s : slots) {
        if (!s.signedNumber) continue;
        if (s.text[0] == ' ') s.text = s.text.substr(1) + FuzzScreen::Text(form, s.column + 5, s.row, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t mode = size > 158 ? data[158] : 0;
    FuzzDoor::Reset((mode & 2) != 0);
    Door.PrivateMode = (mode & 1) != 0;
    Door.CurrentUser = FuzzDoor::RecordFrom(data, size);
    if (size > 160) Door.CurrentRecordNumber = data[159] | (data[160] << 8);
    if (size > 162) Door.LastUserNumber = static_cast<std::uint16_t>(data[161] | (data[162] << 8));
    const UserRecord before = Door.CurrentUser;

    // The empty form is the same for every record: drawn once.
    static FuzzScreen::Screen formLocal, formRemote;
    static bool drawn = false;
    if (!drawn) {
        const bool localMode = Door.LocalMode;
        Door.LocalMode = false;
        formLocal.cursorFinal = 'H';
        DrawForm();
        FuzzScreen::Feed(formLocal, Fake::LocalOutput());
        FuzzScreen::Feed(formRemote, Fake::LineOutput());
        if (!formLocal.fault.empty() || !formRemote.fault.empty()) Fail("the empty form");
        Door.LocalMode = localMode;
        drawn = true;
        Fake::ClearOutput();
    }
    FuzzScreen::Screen local = formLocal, remote = formRemote;
    const FuzzScreen::Screen& form = formLocal;

    ShowUserValues();
    if (std::memcmp(&before, &Door.CurrentUser, sizeof before) != 0) Fail("the record changed");
    const std::string valuesLocal = Fake::LocalOutput(), valuesRemote = Fake::LineOutput();
    FuzzScreen::Feed(local, valuesLocal);
    if (!local.fault.empty()) Fail("console:", local.fault);

    std::vector<ExpectedSlot> slots = Expected(Door.CurrentUser);
    FixSignedSlots(slots, form);
    bool inSlot[FuzzScreen::kRows][FuzzScreen::kColumns] = {};
    for (const ExpectedSlot& s : slots) {
        if (FuzzScreen::Text(local, s.column, s.row, s.width) != s.text)
            Fail("slot at column", std::to_string(s.column) + ", row " + std::to_string(s.row) +
                                       ": \"" + FuzzScreen::Text(local, s.column, s.row, s.width) +
                                       "\" instead of \"" + s.text + "\"");
        for (int c = 0; c < s.width; ++c) inSlot[s.row - 1][s.column - 1 + c] = true;
    }
    for (int r = 0; r < FuzzScreen::kRows; ++r)
        for (int c = 0; c < FuzzScreen::kColumns; ++c)
            if (!inSlot[r][c] && local.cells[r][c] != form.cells[r][c])
                Fail("a cell outside the slots changed at column",
                     std::to_string(c + 1) + ", row " + std::to_string(r + 1));

    if (Door.LocalMode) {
        if (!valuesRemote.empty())
            Fail("LocalMode sent to the line");
        return 0;
    }
    // The caller's bytes: the console's, but for the cursor sequences' final.
    if (valuesRemote.size() != valuesLocal.size()) Fail("the sides got texts of different length");
    for (std::size_t i = 0; i < valuesLocal.size(); ++i) {
        unsigned char l = valuesLocal[i], r = valuesRemote[i];
        if (l == r) continue;
        if (l == 'H' && r == 'f') continue;
        Fail("the caller's text differs at byte", std::to_string(i));
    }
    FuzzScreen::Feed(remote, valuesRemote);
    if (!remote.fault.empty()) Fail("caller:", remote.fault);
    for (int r = 0; r < FuzzScreen::kRows; ++r)
        for (int c = 0; c < FuzzScreen::kColumns; ++c)
            if (remote.cells[r][c] != local.cells[r][c])
                Fail("the two screens differ at column",
                     std::to_string(c + 1) + ", row " + std::to_string(r + 1));
    return 0;
}
