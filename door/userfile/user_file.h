// Users.Bbs: record n at byte 158 * n; the number of records is the file
// size divided by 158, a partial tail not counting. Every operation opens,
// works and closes: no descriptor lives between two commands, and a lock
// lives only for one write-back (door/userfile/write_back.h), so the BBS may
// write its records at any time and the door sees them at its next read.
// Within a scan (door/userfile/user_scan.h) the reads come from the scan's
// blocks.
#pragma once

#include <cstdint>
#include <string>

#include "door/record/user_record.h"
#include "door/state/host_paths.h"
#include "platform/files.h"

// Users.Bbs of more records than this is not opened: record numbers are
// 16-bit. One that grows past it while the door runs is seen as its first
// kMostUsers records.
inline constexpr std::int32_t kMostUsers = 65536;

// The records of a file of size bytes as the door numbers them: the whole
// records, at most kMostUsers.
std::int32_t NumberedRecords(std::uint64_t size);
// Whether a file of more than kMostUsers records has been seen; the news
// is given once, for the message line.
bool TooManyUsersSeen();
bool TakeTooManyUsersNews();

// Opens Users.Bbs for reading and writing (for reading only in a view-only
// door, so that a file the door may not write opens too), under the name
// kept from the last search for its letter case or, when that fails, under
// the name a new search finds; path is set to the name opened. -1 when it
// cannot be opened. Every operation on the file opens it through here, once
// per step.
int OpenUserFile(std::string& path);
// The same; a failure is an I/O error.
int OpenUserFileChecked(std::string& path);
// Whether the file of identity is Users.Bbs now, as last opened; its size
// goes to *size when it is.
bool UserFileStillIs(const Platform::FileIdentity& identity, std::uint64_t* size = nullptr);

// Reads record n; n past the end wraps to 0, below 0 to the last record (and
// the caller's n is changed). The record read is kept as the base of its
// write-back (door/userfile/kept_user.h). False only when the file cannot be
// opened.
bool ReadUser(UserRecord& record, std::int32_t& n);
// Record n as ReadUser reads it, and within a scan those after it that the
// scan's block holds, for a pass that tests every record and takes only the
// one it stops on (with ReadUser): they are where the block holds them,
// neither copied nor kept, and good until the next read. Gives how many
// stand from first on (n is wrapped as ReadUser wraps it); 0 only when the
// file cannot be opened.
std::int32_t PassUsers(std::int32_t& n, const UserRecord*& first);
// LastUserNumber := records - 1 (low 16 bits), as the file is now. An open
// failure is an I/O error.
void CountUsers();
// The number of records now; an open failure is an I/O error.
std::int32_t UserFileRecords();

// The permission rule (door/record/permission.h) for the caller on line.
bool IsPermitted(const UserRecord& record);
