// The report file Report.txt of all matching users, with chosen columns.
// DOS text: CR LF after every line but the last, the count line.
#pragma once

#include <cstdint>
#include <string>

#include "door/record/user_record.h"
#include "door/search/criteria.h"
#include "door/search/report_file.h"
#include "door/search/report_line.h"

// "R": asks for search items and report items, writes Report.txt with one
// line per matching user and shows how many were written. It runs after the
// record on the form was written back.
void WriteReport();

// Lines 1 to 4: "Search items:", the echo of each search item, an empty
// line and the heading line of the columns.
void WriteReportHeader(ReportFile& file, const CriteriaList& criteria, const CriteriaList& columns);
// The line of one user.
void WriteReportLine(ReportFile& file, const ReportLayout& layout, const UserRecord& user);

// True when the report is to show a password: it is then kept owner-only.
bool ReportHoldsPasswords(const CriteriaList& criteria, const CriteriaList& columns);

// The header as a text.
std::string ReportHeaderText(const CriteriaList& criteria, const CriteriaList& columns);
// The last line of the file and the message of row 22.
std::string ReportCountText(std::uint32_t written);
