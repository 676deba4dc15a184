// A scan over Users.Bbs within one command: the search, the report and the
// search for the first record at start-up step through the file record by
// record, and opening the file once per record made them a hundred times
// slower than reading it. Between BeginUserScan and EndUserScan, ReadUser,
// PassUsers and UserFileRecords serve from the kept descriptor of the file
// (door/userfile/user_file.h), made sure of at Begin, reading ahead in
// blocks; PassUsers hands a pass the records where the block holds them.
//
// What stays true while a scan is open:
// - the blocks live only from Begin to End, inside one command; nothing
//   read is kept from one command to the next;
// - a block is read from the file when the scan reaches it, so every record
//   is as fresh as the moment the scan came to its block (the BBS writes
//   records in place), and the number of records is taken anew with it;
// - ReadUser and PassUsers give the same record, the same wrap-around and
//   the same read errors as without a scan; a WriteUser meanwhile drops the
//   block, so a record written is never served from an older copy.
#pragma once

#include <cstdint>

#include "door/record/user_record.h"

// Opens the scan. When Users.Bbs cannot be opened nothing is opened: the
// reads go their usual way and fail there as they always did.
void BeginUserScan();
void EndUserScan();

// The hooks of user_file.cpp.
bool UserScanActive();
// ReadUser's contract: n past the end wraps to 0, below 0 to the last record.
void UserScanRead(UserRecord& record, std::int32_t& n);
// Record n and those after it where the block holds them: gives how many
// (at least one) with first at record n, or 0 when nothing whole is at n
// (the read that fails is UserScanRead's).
std::int32_t UserScanHeld(std::int32_t& n, const UserRecord*& first);
std::int32_t UserScanRecords();  // as taken when the current block was read
void UserScanForget();           // a record was written: read again from the file
