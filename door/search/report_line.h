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
        const ItemField* field = nullptr;
        std::size_t width = 0;  // a text column's
        char flagSet = 0;       // a flag column's set letter, A to D
    };
    int count = 0;
    Column columns[MaxCriteriaItems];
};

ReportLayout LayOutColumns(const CriteriaList& columns);

// The longest a user line can be: the name, ten of the widest column (a
// text column; a number written whole takes 7 at most), the line end.
inline constexpr std::size_t kWidestText = 26;
inline constexpr std::size_t kMostReportLine = kNameWidth + MaxCriteriaItems * kWidestText + 2;

// Writes the line of user, CR LF included, at out, which has room for
// kMostReportLine bytes; gives its length.
std::size_t PutReportLine(const ReportLayout& layout, const UserRecord& user, char* out);

// The same line as a text.
std::string ReportLineText(const CriteriaList& columns, const UserRecord& user);
