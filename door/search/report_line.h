// The columns of Report.txt: the heading of each report item and the line
// of one user under those headings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/record/user_record.h"
#include "door/search/criteria.h"
#include "door/search/items.h"

// The name column, always the first.
inline constexpr std::size_t kNameWidth = 36;

// The heading of one report item, as wide as the values under it; empty for
// a code that has no column.
std::string ColumnHeading(const CriteriaItem& item);

enum class ColumnKind : std::uint8_t { Date, Switch, Number, Text, Flag, None };

// The report items as laid out once for a whole report: a report of a large
// file is tens of thousands of lines, so what a column is and where its
// value comes from is looked up once, not once per user.
struct ReportLayout {
    struct Column {
        ColumnKind kind = ColumnKind::None;
        std::uint8_t at = 0;         // the field's place in the record (a text's length byte)
        std::uint8_t room = 0;       // a text's characters at most
        std::uint8_t mask = 0;       // a switch's bit
        std::uint16_t highByte = 0;  // a number's: 0xFF00 for 16 bits, 0 for one byte
        bool isSigned = false;       // a number's
        std::size_t width = 0;       // a text column's
        char flagSet = 0;            // a flag column's set letter, A to D
    };
    int count = 0;
    Column columns[MaxCriteriaItems];
};

ReportLayout LayOutColumns(const CriteriaList& columns);

// The room a user line is put together in: the name, ten of the widest
// column (a text column; a number written whole takes 7 at most), the line
// end, and the bytes a text column puts past its width, which the next
// column puts over (a text is masked to its column in whole words of
// kReportTextSpan bytes).
inline constexpr std::size_t kWidestText = 26;
inline constexpr std::size_t kReportTextSpan = kTextFieldSpan;
inline constexpr std::size_t kMostReportLine =
    kNameWidth + MaxCriteriaItems * kWidestText + 2 + (kReportTextSpan - kWidestText);

// Writes the line of user, CR LF included, at out, which has room for
// kMostReportLine bytes; gives its length.
std::size_t PutReportLine(const ReportLayout& layout, const UserRecord& user, char* out);

// The same line as a text.
std::string ReportLineText(const CriteriaList& columns, const UserRecord& user);
