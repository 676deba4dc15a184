// Users.Bbs: record n at byte 158 * n; the number of records is the file
// size divided by 158, a partial tail not counting. One descriptor of the
// file is kept open from step to step, and every step first makes sure by
// one look-up of the name that it is still the file named Users.Bbs (a
// packer that renamed a new file over it is seen there, and the new file is
// opened); on a share each open, look-up and close is a round trip to the
// server. No read is kept from one step to the next: the BBS may write its
// records at any time and the door sees them at its next read. A lock lives
// only for one write-back (door/userfile/write_back.h). Within a scan
// (door/userfile/user_scan.h) the reads come from the scan's blocks.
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
// cannot be opened. The kept descriptor below is opened through here.
int OpenUserFile(std::string& path);
// Whether the file of identity is Users.Bbs now, as last opened, and one
// the door may open as it opens it (a file marked read-only meanwhile is not
// written through a descriptor opened before); its size goes to *size when
// it is.
bool UserFileStillIs(const Platform::FileIdentity& identity, std::uint64_t* size = nullptr);

// The kept descriptor of Users.Bbs, made sure of by one look-up of the name
// that it is the file there now, with the file's size from that look-up.
// When it is not (renamed over, removed, another folder) it is closed and
// the file opened anew. -1 when the file cannot be opened.
int UserFileNow(std::string& path, std::uint64_t& size);
// The same; a failure to open is an I/O error.
int UserFileNowChecked(std::string& path, std::uint64_t& size);
// The kept descriptor as it is, for a step that makes sure of it itself
// under its lock (a write-back): opened when none is kept, not looked up.
// -1 when the file cannot be opened.
int KeptUserFile(std::string& path, Platform::FileIdentity& identity);
// Before a read through the kept descriptor: where this machine's cache of
// the file may be older than the file (a FUSE mount that other machines
// write), the cached bytes of the range are dropped, so that no record and
// no merge rests on an old copy. Nothing elsewhere.
void ReadFreshFromKept(std::uint64_t offset, std::uint64_t count);
// A step found the kept descriptor on a file that is no longer Users.Bbs:
// it is closed, and the next step opens the file anew.
void DropKeptUserFile();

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
