// Files as the door and setup see them: opens that report failure to the
// caller, and checked operations that end the program with a run-time I/O
// error report when the OS refuses them. This is the only place that calls
// the OS for files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// Run-time I/O error numbers (the program's exit code after an unchecked
// failure). Reads past the end and short writes have fixed numbers; other
// OS errors map through IoErrorNumber.
inline constexpr int kIoReadPastEnd = 100;
inline constexpr int kIoShortWrite = 101;

enum class IoOp { Open, Create, Read, Write, Seek, Size, Close, Rename };

// The fixed mapping of an OS error (errno) to a run-time error number.
int IoErrorNumber(IoOp op, int osError);

// Ends the program with the one-line report naming the number, the
// operation, the file and the OS reason; the number is the exit code.
[[noreturn]] void RuntimeIoError(int number, IoOp op, std::string_view path,
                                 std::string_view reason);

// A host file name is first tried as spelled; when no such file exists the
// directory is searched for a name differing only in letter case.
std::string ResolveCaseInsensitive(const std::string& path);

// Opens that the caller tests: -1 when the file cannot be opened. Only a
// regular file opens: a folder, a FIFO or a device counts as a file that
// cannot be opened, and the open never waits for one. A file with no write
// permission for anyone does not open for writing, whoever runs the door
// (root included): the permission bits are what the DOS read-only
// attribute is here. O_RDWR, like DOS open mode 2, under the name as given:
// a host file's letter case is the caller's to search for
// (ResolveCaseInsensitive).
int OpenReadWrite(const std::string& path);
int OpenReadOnly(const std::string& path);
// A folder held open (O_PATH) so that a name in it is looked up in one step
// rather than component by component from the root: on a share each step is
// a round trip to the server. -1 when it cannot be opened; "" is the
// current folder.
int OpenFolder(const std::string& path);
void CloseFolder(int folder);
// The opens above, of a name in a folder held open.
int OpenReadWriteIn(int folder, const std::string& name);
int OpenReadOnlyIn(int folder, const std::string& name);
// Why the last of those two opens failed, as the system says it ("Permission
// denied", "not a regular file"); empty after one that opened.
const std::string& LastOpenFailure();
// A file with no write permission for anyone. Root opens such a file for
// writing all the same, so the open alone does not tell.
bool HasNoWritePermission(int fd);

// Checked operations: any failure ends the program (RuntimeIoError). The
// checked opens take only what OpenReadWrite and OpenReadOnly take, and
// both search for the letter case of the name first.
int OpenReadWriteChecked(const std::string& path);
int OpenReadOnlyChecked(const std::string& path);
void ReadExact(int fd, void* buffer, std::size_t count, const std::string& path);
// Reads up to count bytes; gives how many were read (0 at the end).
std::size_t ReadSome(int fd, void* buffer, std::size_t count, const std::string& path);
void WriteAll(int fd, const void* data, std::size_t count, const std::string& path);
void SeekTo(int fd, std::uint64_t offset, const std::string& path);
// At an absolute offset, leaving the file position alone.
void ReadExactAt(int fd, void* buffer, std::size_t count, std::uint64_t offset,
                 const std::string& path);
void WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset,
                const std::string& path);
// Writes count bytes at offset, the end of the file, in one write, over
// the partial record there (tail: its sizeBefore - offset bytes). A short
// write (disk full, quota, file-size limit) puts the tail back and cuts the
// file back to sizeBefore, so no part of the bytes stays, and then ends the
// program with error 101.
void AppendWholeOrCutBack(int fd, const void* data, std::size_t count, std::uint64_t offset,
                          const void* tail, std::uint64_t sizeBefore, const std::string& path);
std::uint64_t FileSize(int fd, const std::string& path);
// Which file a descriptor is open on (its device and inode), and, where a
// look-up of a path gives it too, that file's size: one call for both,
// which on a share is one round trip to the server.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
};
FileIdentity IdentityOf(int fd, const std::string& path);
// Whether the file name names in folder now is the one of identity; its
// size goes to *size when it is. A program that packs a file by renaming a
// new one over it leaves every open descriptor on the old file, where a
// write is lost. With forWriting a file that no one may write (marked
// read-only since it was opened) is not the one either: its open for
// writing would be refused now.
bool IsFileIn(const FileIdentity& identity, int folder, const std::string& name,
              std::uint64_t* size = nullptr, bool forWriting = false);
// Reads up to count bytes at offset; gives how many there were (fewer at
// the end of the file).
std::size_t ReadUpToAt(int fd, void* buffer, std::size_t count, std::uint64_t offset,
                       const std::string& path);
// How far into a file this process may write (RLIMIT_FSIZE); no limit is
// UINT64_MAX. A write that would cross it comes up short.
std::uint64_t FileSizeLimit();
// Writes count bytes at offset in one write. When it does not complete,
// the bytes it did write are overwritten with previous (the count bytes as
// they were before) and the program ends with error 101: a record is never
// left half old, half new.
void WriteWholeOrPutBack(int fd, const void* data, const void* previous, std::size_t count,
                         std::uint64_t offset, const std::string& path);
void CloseFile(int fd, const std::string& path);
// Whether reads through a descriptor kept open may be answered from this
// machine's cache of a file that programs elsewhere write: on a FUSE file
// system (a GlusterFS mount) only an open drops that cache, where a local
// file system's cache is the file itself and an NFS client checks its
// cache when it takes a lock.
bool CacheMayBeStale(int fd);
// Drops this machine's cached copy of those bytes, so that the next read
// asks the file system; a local call that is no round trip to a server.
void DropCachedBytes(int fd, std::uint64_t offset, std::uint64_t count);
// The bytes written to fd on their way to the disk (fsync): a write error
// the file system defers, a share's above all, is seen here. A file system
// that cannot sync (EINVAL) has nothing to make sure of.
void SyncChecked(int fd, const std::string& path);

// A file that replaces another only once it is complete: created new beside
// path under a name of its own (never through a link), written, then put in
// path's place. A reader never sees half of it, a failed write or a fatal
// signal leaves the old file whole, and a link named path is replaced,
// never followed. The new file is created owner-only; it then takes the
// old one's owner (where allowed) and permissions (0644 less the umask when
// there was no old file), or with ownerOnly stays owner-only (0600) and the
// running user's, whatever the old file's were.
// What is not yet in place is removed at any end of the program. Failures
// are reported under path's name, and a read-only file or a folder at path
// is not replaced (5).
int CreateReplacementChecked(const std::string& path, std::string& newPath, bool ownerOnly);
void PutReplacementInPlaceChecked(int fd, const std::string& newPath, const std::string& path);
// Removes the replacement not yet in place; safe in a signal handler.
void RemovePendingReplacement();

std::string GetEnvironment(const char* name);  // empty when unset

// The program's working folder; empty when it cannot be told.
std::string CurrentDirectory();

// The time now in UTC as 2026-12-24T08:20:31Z.
std::string UtcTimestamp();

}  // namespace Platform
