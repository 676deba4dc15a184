// The merge, the same-user test, the live append and their locks. Every
// write lands inside the file except the one append, which is one whole
// record at the end or nothing.
#include "door/userfile/write_back.h"

#include <string>

#include "door/console/remote.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/state/host_paths.h"
#include "door/userfile/change_journal.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"
#include "platform/files.h"
#include "platform/files_lock.h"

namespace {

// Long enough for a node to finish the record it is writing, short enough
// that a sysop is told within a breath when a node holds it for good.
constexpr int kLockWaitMs = 2000;

constexpr const char* kLockedMessage =
    "Users.Bbs is locked by another program: nothing done. Try again.";
constexpr const char* kJournalMessage =
    "The journal cannot be written: the door goes on without it.";
constexpr const char* kGoneMessage =
    "This user has left this place in Users.Bbs: nothing written. Same key goes on.";

bool SameUser(const UserRecord& a, const UserRecord& b) { return a.Name.View() == b.Name.View(); }

struct Locked {
    bool held = false;
    bool busy = false;
};

Locked LockFor(int fd, std::uint64_t offset, std::uint64_t length) {
    switch (Platform::LockRange(fd, offset, length, kLockWaitMs)) {
        case Platform::LockOutcome::Held: return {true, false};
        case Platform::LockOutcome::Busy: return {false, true};
        case Platform::LockOutcome::Unsupported: return {false, false};
    }
    return {false, true};
}

void Release(int fd, const Locked& lock, std::uint64_t offset, std::uint64_t length,
             const std::string& path) {
    if (lock.held) Platform::UnlockRange(fd, offset, length);
    Platform::CloseFile(fd, path);
}

// Writes the merged record's bytes of the changed fields, a run of adjacent
// changed bytes in one write.
void WriteChangedBytes(int fd, const UserRecord& merged,
                       const std::vector<const UserField*>& changed, std::uint64_t at,
                       const std::string& path) {
    bool dirty[kUserRecordSize] = {};
    for (const UserField* f : changed)
        for (std::size_t i = 0; i < f->size; ++i) dirty[f->offset + i] = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&merged);
    for (std::size_t i = 0; i < kUserRecordSize;) {
        if (!dirty[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < kUserRecordSize && dirty[end]) ++end;
        Platform::WriteAllAt(fd, bytes + i, end - i, at + i, path);
        i = end;
    }
}

// The end of the file is locked from its last whole record on, so two
// appends meet on the same range; one that finds the file shorter once it
// holds the lock takes the lock again where the file now ends.
WriteBackResult Append(const UserRecord& record, std::int32_t& n, int fd, const std::string& path) {
    WriteBackResult result;
    for (;;) {
        const std::uint64_t start =
            Platform::FileSize(fd, path) / kUserRecordSize * kUserRecordSize;
        const Locked lock = LockFor(fd, start, 0);
        if (lock.busy) {
            Platform::CloseFile(fd, path);
            result.outcome = WriteBackOutcome::Locked;
            result.number = n;
            return result;
        }
        const std::uint64_t size = Platform::FileSize(fd, path);
        const std::uint64_t at = size / kUserRecordSize * kUserRecordSize;
        if (lock.held && at < start) {
            Platform::UnlockRange(fd, start, 0);
            continue;
        }
        Platform::AppendWholeOrCutBack(fd, &record, sizeof record, at, size, path);
        Release(fd, lock, start, 0, path);
        n = static_cast<std::int32_t>(at / kUserRecordSize);
        KeepAsRead(record, n);
        result.outcome = WriteBackOutcome::Appended;
        result.number = n;
        result.after = record;
        return result;
    }
}

WriteBackResult WriteInPlace(const UserRecord& record, std::int32_t n, int fd,
                             const std::string& path) {
    WriteBackResult result;
    result.number = n;
    const KeptUser& kept = Kept();
    if (n < 0 || n != kept.number) {
        // Not the record that was read: its user cannot be told at all.
        Platform::CloseFile(fd, path);
        result.outcome = WriteBackOutcome::Gone;
        return result;
    }
    const std::uint64_t at = UserRecordOffset(n);
    const Locked lock = LockFor(fd, at, kUserRecordSize);
    if (lock.busy) {
        Platform::CloseFile(fd, path);
        result.outcome = WriteBackOutcome::Locked;
        return result;
    }
    if (at + kUserRecordSize > Platform::FileSize(fd, path)) {
        Release(fd, lock, at, kUserRecordSize, path);
        result.outcome = WriteBackOutcome::Gone;
        return result;
    }
    Platform::ReadExactAt(fd, &result.before, sizeof result.before, at, path);
    if (!SameUser(result.before, kept.asRead)) {
        Release(fd, lock, at, kUserRecordSize, path);
        result.outcome = WriteBackOutcome::Gone;
        return result;
    }
    result.after = result.before;
    for (const UserField& f : UserFields()) {
        // The sysop's change, unless the file holds that value already.
        if (!FieldDiffers(f, record, kept.asRead) || !FieldDiffers(f, record, result.before))
            continue;
        CopyField(f, result.after, record);
        result.changed.push_back(&f);
    }
    if (!result.changed.empty()) WriteChangedBytes(fd, result.after, result.changed, at, path);
    Release(fd, lock, at, kUserRecordSize, path);
    KeepFieldsWritten(record);
    result.outcome =
        result.changed.empty() ? WriteBackOutcome::Unchanged : WriteBackOutcome::Written;
    return result;
}

// A refusal for a gone user, remembered so that the same key pressed right
// after goes on.
struct Refusal {
    bool active = false;
    std::uint8_t key = 0;
    std::uint32_t count = 0;
};

Refusal refusal;
bool journalWarned = false;

bool GoingOnAfterRefusal() {
    return refusal.active && Door.CommandKey == refusal.key &&
           Door.CommandCount == refusal.count + 1;
}

void Say(const char* message) {
    ClearMessageLine();
    ShowMessage(message);
}

}  // namespace

WriteBackResult WriteUser(const UserRecord& record, std::int32_t& n) {
    const std::string path = UserFilePath();
    const int fd = Platform::OpenReadWrite(path);
    if (fd < 0) {
        WriteBackResult result;
        result.outcome = WriteBackOutcome::NotFound;
        result.number = n;
        return result;
    }
    WriteBackResult result =
        Kept().inFile ? WriteInPlace(record, n, fd, path) : Append(record, n, fd, path);
    if (UserScanActive() && (result.outcome == WriteBackOutcome::Written ||
                             result.outcome == WriteBackOutcome::Appended))
        UserScanForget();
    return result;
}

bool WriteBackOrRefuse(const UserRecord& record, std::int32_t& n) {
    const std::int32_t asked = n;
    const WriteBackResult result = WriteUser(record, n);
    switch (result.outcome) {
        case WriteBackOutcome::NotFound: FatalError(kUsersBbsNotFound);
        case WriteBackOutcome::Locked: Say(kLockedMessage); return false;
        case WriteBackOutcome::Gone:
            if (GoingOnAfterRefusal()) {
                refusal.active = false;
                return true;
            }
            refusal = {true, Door.CommandKey, Door.CommandCount};
            Say(kGoneMessage);
            return false;
        case WriteBackOutcome::Appended:
            // Other nodes appended since "@": the form follows the record to
            // where it landed, also when the command keeps it on the form.
            CountUsers();
            if (n != asked) ShowUserNumbers();
            break;
        case WriteBackOutcome::Unchanged:
        case WriteBackOutcome::Written: break;
    }
    refusal.active = false;
    if (!JournalWriteBack(result) && !journalWarned) {
        journalWarned = true;
        Say(kJournalMessage);
    }
    return true;
}
