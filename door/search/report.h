// The report file Report.txt of all matching users, with chosen columns.
#pragma once

#include <string>

#include "door/search/criteria.h"
#include "door/userfile/user_record.h"

void WriteReport();
std::string ReportHeaderText(const CriteriaList& criteria, const CriteriaList& columns);
std::string ReportLineText(const CriteriaList& columns, const UserRecord& user);
