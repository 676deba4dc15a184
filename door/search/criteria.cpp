// The entry of search and report items on the command line of the form.
// Every prompt stands in the prompt area of row 20 and goes to both sides;
// the one-key questions wait until one of their answers is typed, so an item
// is never stored half filled.
#include "door/search/criteria.h"

#include <string_view>

#include "door/console/convert.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/form/editors.h"
#include "door/search/items.h"
#include "door/state/door_state.h"

namespace {

// The prompt area ends at column 78. A 35-character text from column 42 ends at 76, so
// ClearPromptLine blanks all of it; check this sum when a column or width changes.
constexpr int kPromptColumn = 28, kPromptRow = 20, kPromptWidth = 51;
constexpr int kValueColumn = 42;  // number and text values
constexpr int kMaskColumn = 40;
constexpr int kDateColumn = 37;
constexpr int kTextWidth = 35, kMaskWidth = 8, kDateWidth = 8;

// Waits for one of the answers; a refused key stays echoed on the line.
char AskKey(std::string_view answers) {
    // The match is exact and key 0 is no answer, so callers can store or map the result without a
    // check of their own.
    for (;;) {
        std::uint8_t key = GetCommandKey(false);
        if (key != 0 && answers.find(static_cast<char>(key)) != std::string_view::npos)
            return static_cast<char>(key);
    }
}

struct DateChoice {
    char key;
    char comparison;
};

// The comparison characters go into the item as they are, and DateTest in matching.cpp switches on
// the same four; change both together.
const DateChoice kDateChoices[] = {{'1', '<'}, {'2', '>'}, {'3', '='}, {'4', '*'}};

}  // namespace

void ClearPromptLine() {
    WriteAt(kPromptColumn, kPromptRow, std::string(kPromptWidth, ' '));
    // The prompts that follow are written at the cursor, so it has to stand at the start of the
    // area again.
    PlaceCursor(kPromptColumn, kPromptRow);
}

void EnterNumberValue(CriteriaItem& item) {
    ClearPromptLine();
    WriteBoth("SearchValue: ");
    // List slots are reused without being reset, so an earlier entry's number could still be here
    // when the field is edited.
    item.Number = 0;
    EditWordField(item.Number, kValueColumn, kPromptRow);
    ClearPromptLine();
    // Gives Value its one character, so that the answer can be put in by index below.
    item.Value.assign(1, ' ');
    std::string question = ">, = or < ";
    question += WordToText(item.Number, 1);
    question += '?';
    WriteBoth(question);
    // The key typed is itself the comparison that the number tests switch on, so nothing is
    // mapped.
    item.Value[0] = AskKey("<=>");
}

void EnterTextValue(CriteriaItem& item) {
    ClearPromptLine();
    WriteBoth("StringValue: ");
    item.Value.clear();
    EditTextField(item.Value, kValueColumn, kPromptRow, kTextWidth, kTextChars);
    // TextMatches upper-cases only the user's field, so the search text must already be in
    // capitals here. Left empty, it matches every user.
    item.Value = UpperText(item.Value);
}

void EnterFlagValue(CriteriaItem& item, EntryMode mode) {
    WriteBoth(Door.TextColour + ". A,B,C,D ?");
    // Two blanks: the set letter replaces the first, the mode the second. In report mode the
    // second stays blank.
    item.Value.assign(2, ' ');
    item.Value[0] = AskKey("ABCD");
    ClearPromptLine();
    if (mode == EntryMode::Report) return;

    WriteBoth("FlagValue: ");
    std::string mask;
    EditTextField(mask, kMaskColumn, kPromptRow, kMaskWidth, kFlagChars);
    // Brings the mask to exactly eight characters, whatever was typed: "X-X" becomes "X-X-----".
    mask = (UpperText(mask) + "--------").substr(0, kMaskWidth);
    ClearPromptLine();
    // The caller's question has a blank before its question mark.
    LocalText("A)nd or N)ot " + mask + "?");
    RemoteSend("A)nd or N)ot " + mask + " ?");
    item.Value[1] = AskKey("AN") == 'A' ? 'I' : 'E';
    item.Number = FlagTextToByte(mask);
}

void EnterDateValue(CriteriaItem& item) {
    WriteBoth(" 1)Before 2)After 3)On 4)Between ?");
    char key = AskKey("1234");
    // AskKey lets only 1 to 4 through and each has a row, so this start value is always replaced.
    char comparison = '=';
    for (const DateChoice& c : kDateChoices)
        if (c.key == key) comparison = c.comparison;
    ClearPromptLine();

    const bool between = comparison == '*';
    WriteAt(kPromptColumn, kPromptRow, between ? "Date 1 ?" : "Date   ?");
    std::string date1;
    EditTextField(date1, kDateColumn, kPromptRow, kDateWidth, kDateChars);
    // The comparison stands at index 0 and the date follows at once: key 1 and 01-02-95 give
    // "<01-02-95".
    item.Value = std::string(1, comparison) + date1;
    if (between) {
        WriteAt(kPromptColumn, kPromptRow, "Date 2 ?");
        std::string date2;
        EditTextField(date2, kDateColumn, kPromptRow, kDateWidth, kDateChars);
        item.Value += date2;
    }
}

void EnterSwitchValue(CriteriaItem& item, char key) {
    WriteBoth(" 1)On 2)Off ?");
    // N is the mode TestSwitch reads as on.
    item.Value.assign(1, AskKey("12") == '1' ? 'N' : 'F');
    const ItemField* field = FindItem(key);
    // The bit comes from the item table, so key 3 stores 8, the AnsiCapable bit. EnterItems has
    // already found the code, so the 0 is only a guard.
    item.Number = field ? field->mask : 0;
}

void EnterItems(CriteriaList& list, EntryMode mode) {
    // Only the count is reset; the old items stay in their slots, and each value entry overwrites
    // what its kind uses.
    list.Count = 0;
    for (;;) {
        ClearPromptLine();
        const char* label = mode == EntryMode::Search ? "SearchItem " : "ReportItem ";
        WriteBoth(label + ByteToText(static_cast<std::uint8_t>(list.Count + 1), 2) + ": ");
        const std::uint8_t key = GetCommandKey(false);
        const char code = static_cast<char>(key);
        const ItemField* field = key != 0 ? FindItem(code) : nullptr;
        if (field) {
            // The slot is counted before its value is asked for. Count is below MaxCriteriaItems
            // here, because the check at the end of the loop returns as soon as the list is full.
            CriteriaItem& item = list.Items[list.Count++];
            if (mode == EntryMode::Search) {
                switch (field->kind) {
                    case ItemKind::Number: EnterNumberValue(item); break;
                    case ItemKind::Text: EnterTextValue(item); break;
                    case ItemKind::Flag: EnterFlagValue(item, mode); break;
                    case ItemKind::Date: EnterDateValue(item); break;
                    case ItemKind::Switch: EnterSwitchValue(item, code); break;
                }
            } else if (field->kind == ItemKind::Flag) {
                // A report needs a value only for the flag item, to know which set to show; for
                // other kinds the code is enough.
                EnterFlagValue(item, mode);
            }
            item.Code = code;
        }
        // Q is no item code, so it ends the list without adding an item. Any other unknown key
        // adds nothing either, and the same item number is asked for again.
        if (list.Count == MaxCriteriaItems || key == 'Q') return;
    }
}
