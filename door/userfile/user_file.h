// Users.Bbs: record n at byte 158 * n; the number of records is the file
// size divided by 158, a partial tail not counting. Every operation opens,
// works and closes: no descriptor lives between two operations and no lock
// is held, so the BBS may write other records at any time. Within a scan
// (door/userfile/user_scan.h) the reads come from the scan's blocks.
#pragma once

#include <cstdint>
#include <string>

#include "door/userfile/user_record.h"

std::string UserFilePath();   // SystemPath with "Users.Bbs" appended

// Reads record n; n past the end wraps to 0, below 0 to the last record (and
// the caller's n is changed). False only when the file cannot be opened.
bool ReadUser(UserRecord& record, std::int32_t& n);
// Writes record n; n equal to the number of records appends.
bool WriteUser(const UserRecord& record, std::int32_t n);
// LastUserNumber := records - 1 (low 16 bits). An open failure is an I/O error.
void CountUsers();
// The number of records; an open failure is an I/O error.
std::int32_t UserFileRecords();

// The permission rule: a record above the caller's level is never shown.
bool IsPermitted(const UserRecord& record);
