// The report writer. The echo label of each search item stands in a table
// keyed by the item codes, as the columns do (door/search/report_line.h);
// the field behind a code comes from the item table (door/search/items.h).
#include "door/search/report.h"

#include <string_view>

#include "door/console/convert.h"
#include "door/console/remote.h"
#include "door/form/slot_text.h"
#include "door/search/items.h"
#include "door/search/matching.h"
#include "door/search/report_line.h"
#include "door/search/scan.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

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
        text += ColumnHeading(columns.Items[i]);
    text += kLineEnd;
    return text;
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

void WriteReportLine(ReportFile& file, const ReportLayout& layout, const UserRecord& user) {
    ReportTook(file, PutReportLine(layout, user, ReportRoom(file, kMostReportLine)));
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
    const CriteriaTest test = PrepareCriteria(criteria);
    const ReportLayout layout = LayOutColumns(columns);
    if (criteria.Count > 0)
        ScanOnePass([&](const UserRecord& user, std::int32_t) {
            if (MatchesCriteria(test, user)) {
                WriteReportLine(file, layout, user);
                ++written;
            }
            return false;
        });
    PutReportText(file, ReportCountText(written));
    CloseReportFile(file);

    ShowMessage(ReportCountText(written));
    RestoreCommandLine();
}
