// The values of CurrentUser in the slots of the form, one table of slots in
// the order they are written. A caller who types ahead must not wait for the
// whole record to go down the line: after each slot marked for it, a waiting
// key stops the writing, and the key stays for the command loop.
#include <string>

#include "door/console/convert.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/form/form.h"
#include "door/form/slot_text.h"
#include "door/state/door_state.h"

namespace {

using SlotText = std::string (*)(const UserRecord&);

struct Slot {
    int column, row;
    SlotText text;
    bool testKeyAfter;  // the flag sets are tested once, after all four
};

std::string SwitchText(std::uint8_t value, std::uint8_t bit) {
    return (value & bit) == bit ? " ON" : "OFF";
}

std::string RightAligned(std::int32_t n, std::size_t width) {
    std::string digits = std::to_string(n);
    return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

const Slot kSlots[] = {
    {9, 5, [](const UserRecord& u) { return PaddedTo(u.Name.View(), 35); }, true},
    {13, 6, [](const UserRecord& u) { return PaddedTo(u.Location.View(), 25); }, true},
    {13, 7,
     [](const UserRecord& u) {
         return Door.PrivateMode ? std::string(7, '\xFE') + std::string(8, ' ')
                                 : PaddedTo(u.Password.View(), 15);
     },
     true},
    {18, 8, [](const UserRecord& u) { return PaddedTo(u.BusinessPhone.View(), 12); }, true},
    {18, 9, [](const UserRecord& u) { return PaddedTo(u.HomePhone.View(), 12); }, true},
    {20, 10, [](const UserRecord& u) { return WordToText(u.ScreenLength.Get(), 3); }, true},
    // Flag sets A to D.
    {58, 5, [](const UserRecord& u) { return FlagByteToText(u.Flags[0]); }, false},
    {58, 6, [](const UserRecord& u) { return FlagByteToText(u.Flags[1]); }, false},
    {58, 7, [](const UserRecord& u) { return FlagByteToText(u.Flags[2]); }, false},
    {58, 8, [](const UserRecord& u) { return FlagByteToText(u.Flags[3]); }, true},
    {61, 9, [](const UserRecord& u) { return WordToText(u.Security.Get(), 5); }, true},
    // The switches, bit 0 of Attribute first, then HotKeyMode.
    {24, 12, [](const UserRecord& u) { return SwitchText(u.Attribute, kDeleted); }, true},
    {24, 13, [](const UserRecord& u) { return SwitchText(u.Attribute, kClearScreen); }, true},
    {24, 14, [](const UserRecord& u) { return SwitchText(u.Attribute, kContinuePrompt); }, true},
    {24, 15, [](const UserRecord& u) { return SwitchText(u.Attribute, kAnsiCapable); }, true},
    {24, 16, [](const UserRecord& u) { return SwitchText(u.Attribute, kNoKill); }, true},
    {24, 17, [](const UserRecord& u) { return SwitchText(u.Attribute, kIgnoreDownload); }, true},
    {24, 18, [](const UserRecord& u) { return SwitchText(u.Attribute, kFullScreenEditor); }, true},
    {24, 19, [](const UserRecord& u) { return SwitchText(u.Attribute, kQuietMode); }, true},
    {24, 20, [](const UserRecord& u) { return SwitchText(u.Attribute2, kHotKeyMode); }, true},
    // The counters. Credit, Pending and TimesCalled start one column left of
    // their placeholders, in the last blank of their labels.
    {44, 12, [](const UserRecord& u) { return WordToText(u.Uploads.Get(), 5); }, true},
    {73, 12, [](const UserRecord& u) { return WordToText(u.UploadsK.Get(), 5); }, true},
    {44, 13, [](const UserRecord& u) { return WordToText(u.Downloads.Get(), 5); }, true},
    {73, 13, [](const UserRecord& u) { return WordToText(u.DownloadsK.Get(), 5); }, true},
    {44, 14, [](const UserRecord& u) { return IntToText(u.TodayK.GetSigned(), 5); }, true},
    {73, 14, [](const UserRecord& u) { return IntToText(u.Elapsed.GetSigned(), 5); }, true},
    {44, 15, [](const UserRecord& u) { return WordToText(u.Credit.Get(), 5); }, true},
    {73, 15, [](const UserRecord& u) { return WordToText(u.Pending.Get(), 5); }, true},
    {44, 16, [](const UserRecord& u) { return WordToText(u.TimesCalled.Get(), 5); }, true},
    {74, 16, [](const UserRecord& u) { return ByteToText(u.LastPwdChange, 4); }, true},
    // The last call as stored: a shorter text leaves the rest of the
    // placeholder as it was.
    {37, 18, [](const UserRecord& u) { return u.LastTime.Str(); }, true},
    {46, 18, [](const UserRecord& u) { return u.LastDate.Str(); }, true},
    {61, 18, [](const UserRecord&) { return RightAligned(Door.CurrentRecordNumber, 5); }, true},
    {70, 18, [](const UserRecord&) { return WordToText(Door.LastUserNumber, 5); }, true},
};

}  // namespace

void ShowUserValues(bool stopAtKey) {
    for (const Slot& slot : kSlots) {
        // ValueColour once, in front of the name: every later slot shows in it.
        std::string_view colour = &slot == kSlots ? std::string_view(Door.ValueColour) : "";
        WriteFieldAt(slot.column, slot.row, colour, slot.text(Door.CurrentUser));
        // KeyWaiting sends what is buffered first, so each slot goes out
        // whole before the next key is looked for.
        if (stopAtKey && slot.testKeyAfter && KeyWaiting()) return;
    }
}

void ShowUserNumbers() {
    WriteFieldAt(61, 18, Door.ValueColour, RightAligned(Door.CurrentRecordNumber, 5));
    WriteFieldAt(70, 18, "", WordToText(Door.LastUserNumber, 5));
}
