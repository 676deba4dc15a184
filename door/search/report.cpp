// The report writer. What the file says about each item stands in two
// tables keyed by the item codes: the echo label of a search item and the
// heading of a report column; the field behind a code comes from the item
// table (door/search/items.h). Every heading is as wide as the values under
// it, so the columns line up.
#include "door/search/report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "door/console/convert.h"
#include "door/console/remote.h"
#include "door/form/slot_text.h"
#include "door/search/items.h"
#include "door/search/matching.h"
#include "door/search/scan.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNameWidth = 36;

struct EchoLabel {
    char code;
    const char* label;
};

// The labels as the sysop's report has always spelled them.
const EchoLabel kEchoLabels[] = {
    {'*', "Date: "},
    {'A', "Calls: "},
    {'C', "Credit: "},
    {'D', "Downloads: "},
    {'E', "Elapsed: "},
    {'I', "UploadsK: "},
    {'J', "DownloadsK: "},
    {'O', "Pending: "},
    {'S', "Sececurity: "},
    {'T', "TodayK: "},
    {'U', "Uploads: "},
    {'V', "LastpasswordChange: "},
    {'Z', "Screenlength: "},
    {'B', "Business phone: "},
    {'H', "Home phone: "},
    {'L', "Location: "},
    {'N', "Name: "},
    {'P', "Password: "},
    {'F', "Flag "},
    {'0', "Deleted: "},
    {'1', "ClearScreen: "},
    {'2', "Continue prompt: "},
    {'3', "Ansi capability: "},
    {'4', "No Kill: "},
    {'5', "Ignore Download: "},
    {'6', "FullScreen Editor: "},
    {'7', "Quiet mode: "},
    {'8', "Hot Key mode: "},
};

struct DateWord {
    char comparison;
    const char* word;
};

// clang-format off
const DateWord kDateWords[] = {
    {'<', "before  "}, {'>', "after   "}, {'=', "on      "}, {'*', "between "},
};
// clang-format on

enum class ColumnKind { Date, Switch, Number, Text, Flag, None };

struct ReportColumn {
    char code;
    const char* heading;  // in the flag heading "?" stands for the set letter
    ColumnKind kind;
};

constexpr ReportColumn kColumns[] = {
    {'*', "Date     ", ColumnKind::Date},
    {'0', "Deld ", ColumnKind::Switch},
    {'1', "Cls  ", ColumnKind::Switch},
    {'2', "Cont ", ColumnKind::Switch},
    {'3', "Ansi ", ColumnKind::Switch},
    {'4', "NKil ", ColumnKind::Switch},
    {'5', "IgDL ", ColumnKind::Switch},
    {'6', "FScE ", ColumnKind::Switch},
    {'7', "Quet ", ColumnKind::Switch},
    {'8', "HotK ", ColumnKind::Switch},
    {'A', "Calls ", ColumnKind::Number},
    {'B', "Busin.phone  ", ColumnKind::Text},
    {'C', "Credt ", ColumnKind::Number},
    {'D', "Dlds  ", ColumnKind::Number},
    {'E', "Elpsd ", ColumnKind::Number},
    {'F', "Flag ?   ", ColumnKind::Flag},
    {'H', "Home phone   ", ColumnKind::Text},
    {'I', "UplsK ", ColumnKind::Number},
    {'J', "DldsK ", ColumnKind::Number},
    {'L', "Location                  ", ColumnKind::Text},
    {'O', "Pndng ", ColumnKind::Number},
    {'P', "Password        ", ColumnKind::Text},
    {'S', "Sec   ", ColumnKind::Number},
    {'T', "TdayK ", ColumnKind::Number},
    {'U', "Upls  ", ColumnKind::Number},
    {'V', "LpwdC ", ColumnKind::Number},
    {'Z', "Scrnl ", ColumnKind::Number},
    {'N', "", ColumnKind::None},  // the name is always the first column
};

// The width of a kind's values; a text column is as wide as its heading.
constexpr std::size_t ColumnWidth(const ReportColumn& c) {
    switch (c.kind) {
        case ColumnKind::Date: return 9;
        case ColumnKind::Switch: return 5;
        case ColumnKind::Number: return 6;
        case ColumnKind::Flag: return 9;
        case ColumnKind::Text: return std::string_view(c.heading).size();
        case ColumnKind::None: return 0;
    }
    return 0;
}

constexpr bool HeadingsFitTheirColumns() {
    for (const ReportColumn& c : kColumns)
        if (std::string_view(c.heading).size() != ColumnWidth(c)) return false;
    return true;
}
static_assert(HeadingsFitTheirColumns());

// Looked up for every column of every user line: an index by code rather
// than a walk of the table.
const ReportColumn* FindColumn(char code) {
    static const auto index = [] {
        std::array<const ReportColumn*, 256> byCode{};
        for (const ReportColumn& c : kColumns) byCode[static_cast<unsigned char>(c.code)] = &c;
        return byCode;
    }();
    return index[static_cast<unsigned char>(code)];
}

char At(const std::string& text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

std::string Slice(const std::string& text, std::size_t from, std::size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string();
}

std::string DateEcho(const CriteriaItem& item) {
    std::string text;
    for (const DateWord& w : kDateWords)
        if (w.comparison == At(item.Value, 0)) text = w.word;
    text += Slice(item.Value, 1, 8);
    if (At(item.Value, 0) == '*') text += "and " + Slice(item.Value, 9, 8);
    return text;
}

std::string EchoLine(const CriteriaItem& item) {
    std::string line;
    for (const EchoLabel& e : kEchoLabels)
        if (e.code == item.Code) line = e.label;
    const ItemField* field = FindItem(item.Code);
    if (!field) return line;
    switch (field->kind) {
        case ItemKind::Number: return line + At(item.Value, 0) + WordToText(item.Number, 1);
        case ItemKind::Text: return line + item.Value;
        case ItemKind::Switch: return line + (At(item.Value, 0) == 'N' ? " ON" : "OFF");
        case ItemKind::Flag:
            return line + At(item.Value, 0) + ' ' + (At(item.Value, 1) == 'E' ? "NOT " : "") +
                   FlagByteToText(static_cast<std::uint8_t>(item.Number & 0xFF));
        case ItemKind::Date: return line + DateEcho(item);
    }
    return line;
}

std::uint8_t FlagByte(const UserRecord& user, char letter) {
    return (letter >= 'A' && letter <= 'D') ? user.Flags[letter - 'A'] : 0;
}

std::string Heading(const CriteriaItem& item) {
    const ReportColumn* c = FindColumn(item.Code);
    if (!c) return "";
    std::string heading = c->heading;
    if (c->kind == ColumnKind::Flag) heading[heading.find('?')] = At(item.Value, 0);
    return heading;
}

// The longest a user line can be: the name, ten of the widest column (a
// text column of 26; a number written whole takes 7 at most), the line end.
constexpr std::size_t kLineReserve = kNameWidth + MaxCriteriaItems * 26 + 2;

// A user line is put together in a buffer on the stack and handed on in one
// piece: a report of a large file is tens of thousands of lines, and a text
// of its own per column or per line costs more than the rest of the line.
struct LineBuffer {
    char bytes[kLineReserve];
    std::size_t size = 0;
    void Put(std::string_view text) {
        std::memcpy(bytes + size, text.data(), text.size());
        size += text.size();
    }
    void Put(char c) { bytes[size++] = c; }
    // The text cut or filled with blanks to width.
    void Padded(std::string_view text, std::size_t width) {
        Put(text.substr(0, width));
        std::memset(bytes + size, ' ', width - std::min(text.size(), width));
        size += width - std::min(text.size(), width);
    }
    // As WordToText and IntToText give it: right-aligned in width, a wider
    // value whole.
    void Number(std::int32_t value, std::size_t width) {
        char digits[8];
        std::size_t n = 0;
        std::uint32_t magnitude =
            value < 0 ? static_cast<std::uint32_t>(-value) : static_cast<std::uint32_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        if (value < 0) digits[n++] = '-';
        for (std::size_t i = n; i < width; ++i) Put(' ');
        while (n > 0) Put(digits[--n]);
    }
    void Flags(std::uint8_t flags) {
        for (int i = 0; i < 8; ++i) Put(flags & (1u << i) ? 'X' : '-');
    }
    std::string_view Text() const { return {bytes, size}; }
};

void PutColumnValue(LineBuffer& line, const CriteriaItem& item, const UserRecord& user) {
    const ReportColumn* c = FindColumn(item.Code);
    const ItemField* field = FindItem(item.Code);
    if (!c || !field) return;
    switch (c->kind) {
        case ColumnKind::Date: line.Put(field->text(user)); break;
        case ColumnKind::Switch:
            line.Put((field->switchByte(user) & field->mask) ? " ON  " : "OFF  ");
            return;
        case ColumnKind::Number: {
            // A value wider than five characters is written whole and shifts
            // the rest of its line.
            const std::uint16_t v = field->number(user);
            line.Number(field->test == ItemTest::CompareInt ? static_cast<std::int16_t>(v) : v, 5);
            break;
        }
        case ColumnKind::Text: line.Padded(field->text(user), ColumnWidth(*c)); return;
        case ColumnKind::Flag: line.Flags(FlagByte(user, At(item.Value, 0))); break;
        case ColumnKind::None: return;
    }
    line.Put(' ');
}

void PutUserLine(LineBuffer& line, const CriteriaList& columns, const UserRecord& user) {
    line.Padded(user.Name.View(), kNameWidth);
    for (int i = 0; i < columns.Count && i < MaxCriteriaItems; ++i)
        PutColumnValue(line, columns.Items[i], user);
    line.Put(kLineEnd);
}

}  // namespace

std::string ReportHeaderText(const CriteriaList& criteria, const CriteriaList& columns) {
    std::string text = "Search items:";
    text += kLineEnd;
    for (int i = 0; i < criteria.Count && i < MaxCriteriaItems; ++i) {
        text += EchoLine(criteria.Items[i]);
        text += kLineEnd;
    }
    text += kLineEnd;
    text += PaddedTo("Name", kNameWidth);
    for (int i = 0; i < columns.Count && i < MaxCriteriaItems; ++i)
        text += Heading(columns.Items[i]);
    text += kLineEnd;
    return text;
}

std::string ReportLineText(const CriteriaList& columns, const UserRecord& user) {
    LineBuffer line;
    PutUserLine(line, columns, user);
    return std::string(line.Text());
}

std::string ReportCountText(std::uint32_t written) {
    return std::to_string(written) + " users written to REPORT.TXT.";
}

// The Password column, or a search for a password: its echo line holds the
// text searched for, which names the password of every user reported.
bool ReportHoldsPasswords(const CriteriaList& criteria, const CriteriaList& columns) {
    for (const CriteriaList* list : {&criteria, &columns})
        for (int i = 0; i < list->Count && i < MaxCriteriaItems; ++i)
            if (list->Items[i].Code == 'P') return true;
    return false;
}

void WriteReportHeader(ReportFile& file, const CriteriaList& criteria,
                       const CriteriaList& columns) {
    PutReportText(file, ReportHeaderText(criteria, columns));
}

void WriteReportLine(ReportFile& file, const CriteriaList& columns, const UserRecord& user) {
    LineBuffer line;
    PutUserLine(line, columns, user);
    PutReportText(file, line.Text());
}

// The pass tests every user the caller may see once, the starting user
// last, and ends with the starting user back in CurrentUser: the form is
// not redrawn.
void WriteReport() {
    CriteriaList criteria, columns;
    EnterItems(criteria, EntryMode::Search);
    EnterItems(columns, EntryMode::Report);

    ReportFile file = CreateReportFile("Report.txt", ReportHoldsPasswords(criteria, columns));
    WriteReportHeader(file, criteria, columns);
    // Counted in 32 bits: a file of 65,536 matching users says so, not 0.
    std::uint32_t written = 0;
    if (criteria.Count > 0)
        ScanOnePass([&](const UserRecord& user, std::int32_t) {
            if (MatchesCriteria(criteria, user)) {
                WriteReportLine(file, columns, user);
                ++written;
            }
            return false;
        });
    PutReportText(file, ReportCountText(written));
    CloseReportFile(file);

    ShowMessage(ReportCountText(written));
    RestoreCommandLine();
}
