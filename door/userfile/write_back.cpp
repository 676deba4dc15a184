// The merge, the same-user test, the live append and their locks. Every
// write lands inside the file except the one append, which is one whole
// record at the end or nothing.
#include "door/userfile/write_back.h"

#include <string>

#include "door/state/door_state.h"
#include "door/userfile/change_journal.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"
#include "platform/files.h"
#include "platform/files_hold.h"
#include "platform/files_lock.h"

namespace {

// Long enough for a node to finish the record it is writing, short enough
// that a sysop is told within a breath when a node holds it for good. A
// wait past the first second is said on the message line meanwhile.
constexpr int kLockWaitMs = 2000;
constexpr int kLockWaitSaidMs = 1000;

LockWaitSay lockWaitSay = nullptr;
bool lockWaitSaid = false;  // in the write-back in progress

void SayLockWait() {
    lockWaitSaid = true;
    if (lockWaitSay) lockWaitSay();
}

// A packer that renames a new file over Users.Bbs again and again while the
// door waits is given up on as a lock held for good would be.
constexpr int kMostReopens = 8;

bool SameUser(const UserRecord& a, const UserRecord& b) { return a.Name.View() == b.Name.View(); }

// One step's hold on the file: the kept descriptor, the lock on its range
// and the signals held while the lock is.
struct Step {
    std::string path;
    int fd = -1;
    Platform::FileIdentity identity;  // of the file fd is open on
    std::uint64_t offset = 0, length = 0;
    bool locked = false;
};

enum class Taken { Held, Busy };

void LetGo(Step& step) {
    if (step.locked) Platform::UnlockRange(step.fd, step.offset, step.length);
    step.locked = false;
}

// Locks the range. From Held on the termination signals are held too,
// until EndStep, or StillTheFile finds another file in place.
Taken TakeRange(Step& step, std::uint64_t offset, std::uint64_t length) {
    step.offset = offset;
    step.length = length;
    switch (
        Platform::LockRange(step.fd, offset, length, kLockWaitMs, {kLockWaitSaidMs, SayLockWait})) {
        case Platform::LockOutcome::Held: step.locked = true; break;
        case Platform::LockOutcome::Busy: return Taken::Busy;
        case Platform::LockOutcome::Unsupported: step.locked = false; break;
    }
    Platform::HoldEndSignals();
    return Taken::Held;
}

// Before a step writes or refuses, under its lock: is the descriptor still
// the file at the path? A step that writes nothing needs no answer, and on a
// share each look-up is a round trip, made while the lock keeps other nodes
// waiting. When another file was renamed into place, the lock is let go and
// the step starts again on the new file, opened anew. The file's size
// comes with the answer.
bool StillTheFile(Step& step, std::uint64_t* size = nullptr) {
    if (UserFileStillIs(step.identity, size)) return true;
    LetGo(step);
    Platform::ReleaseEndSignals();
    DropKeptUserFile();
    return false;
}

// The bytes written made sure of (a share's deferred error is seen here,
// under the lock, and not by a close much later), the range let go, the
// journal line written: then, and only then, a termination signal that
// came meanwhile ends the door. The descriptor stays open for the next step.
void EndStep(Step& step, WriteBackResult& result, bool wrote) {
    if (wrote) Platform::SyncChecked(step.fd, step.path);
    LetGo(step);
    result.journalFailed = !JournalWriteBack(result);
    Platform::ReleaseEndSignals();
}

// The one write of the step: the merged bytes from the first changed byte
// to the last, the bytes between them the disk's own as read under the lock.
struct Span {
    std::size_t from = 0, to = 0;  // [from, to)
};

Span ChangedSpan(const std::vector<const UserField*>& changed) {
    Span span{kUserRecordSize, 0};
    for (const UserField* f : changed) {
        if (f->offset < span.from) span.from = f->offset;
        if (f->offset + f->size > span.to) span.to = f->offset + f->size;
    }
    return span;
}

bool WouldCrossSizeLimit(std::uint64_t end) { return end > Platform::FileSizeLimit(); }

// The end of the file is locked from its last whole record on, so two
// appends meet on the same range; one that finds the file shorter once it
// holds the lock takes the lock again where the file now ends. Gives false
// when the file was replaced and the step must start again.
bool Append(const UserRecord& record, std::int32_t& n, Step& step, WriteBackResult& result) {
    for (;;) {
        const std::uint64_t start =
            Platform::FileSize(step.fd, step.path) / kUserRecordSize * kUserRecordSize;
        switch (TakeRange(step, start, 0)) {
            case Taken::Busy: result.outcome = WriteBackOutcome::Locked; return true;
            case Taken::Held: break;
        }
        std::uint64_t size = 0;
        if (!StillTheFile(step, &size)) return false;
        const std::uint64_t at = size / kUserRecordSize * kUserRecordSize;
        if (step.locked && at < start) {
            LetGo(step);
            Platform::ReleaseEndSignals();
            continue;
        }
        if (at / kUserRecordSize >= static_cast<std::uint64_t>(kMostUsers)) {
            result.outcome = WriteBackOutcome::Full;
        } else if (WouldCrossSizeLimit(at + kUserRecordSize)) {
            result.outcome = WriteBackOutcome::TooLarge;
        } else {
            unsigned char tail[kUserRecordSize];
            if (size > at) {
                ReadFreshFromKept(at, size - at);
                Platform::ReadExactAt(step.fd, tail, size - at, at, step.path);
            }
            Platform::AppendWholeOrCutBack(step.fd, &record, sizeof record, at, tail, size,
                                           step.path);
            n = static_cast<std::int32_t>(at / kUserRecordSize);
            KeepAsRead(record, n);
            result.outcome = WriteBackOutcome::Appended;
            result.number = n;
            result.after = record;
        }
        EndStep(step, result, result.outcome == WriteBackOutcome::Appended);
        return true;
    }
}

void MergeChanges(const UserRecord& record, const KeptUser& kept, WriteBackResult& result) {
    result.after = result.before;
    for (const UserField& f : UserFields()) {
        // The sysop's change, unless the file holds that value already.
        if (!FieldDiffers(f, record, kept.asRead) || !FieldDiffers(f, record, result.before))
            continue;
        CopyField(f, result.after, record);
        result.changed.push_back(&f);
    }
}

// Gives false when the file was replaced and the step must start again.
bool WriteInPlace(const UserRecord& record, std::int32_t n, Step& step, WriteBackResult& result) {
    const std::uint64_t at = UserRecordOffset(n);
    switch (TakeRange(step, at, kUserRecordSize)) {
        case Taken::Busy: result.outcome = WriteBackOutcome::Locked; return true;
        case Taken::Held: break;
    }
    // A record the file no longer holds whole reads short: its user is gone.
    ReadFreshFromKept(at, sizeof result.before);
    const std::size_t got =
        Platform::ReadUpToAt(step.fd, &result.before, sizeof result.before, at, step.path);
    if (got < sizeof result.before) {
        if (!StillTheFile(step)) return false;
        result.outcome = WriteBackOutcome::Gone;
        EndStep(step, result, false);
        return true;
    }
    const KeptUser& kept = Kept();
    if (!SameUser(result.before, kept.asRead)) {
        if (!StillTheFile(step)) return false;
        result.outcome = WriteBackOutcome::Gone;
        EndStep(step, result, false);
        return true;
    }
    MergeChanges(record, kept, result);
    if (!result.changed.empty() && !StillTheFile(step)) return false;
    const Span span = ChangedSpan(result.changed);
    if (!result.changed.empty() && WouldCrossSizeLimit(at + span.to)) {
        result.changed.clear();
        result.outcome = WriteBackOutcome::TooLarge;
        EndStep(step, result, false);
        return true;
    }
    if (!result.changed.empty()) {
        const auto* merged = reinterpret_cast<const unsigned char*>(&result.after);
        const auto* old = reinterpret_cast<const unsigned char*>(&result.before);
        Platform::WriteWholeOrPutBack(step.fd, merged + span.from, old + span.from,
                                      span.to - span.from, at + span.from, step.path);
    }
    KeepFieldsWritten(record);
    result.outcome =
        result.changed.empty() ? WriteBackOutcome::Unchanged : WriteBackOutcome::Written;
    EndStep(step, result, !result.changed.empty());
    return true;
}

// A record the sysop did not change is not written, and so takes no lock:
// only whether its user is still at its number is looked at, in Users.Bbs
// as it is now. A read that races a node's write can at worst refuse once
// more than needed; nothing rests on it being written.
void LookWithoutChange(std::int32_t n, WriteBackResult& result) {
    std::string path;
    std::uint64_t size = 0;
    const int fd = UserFileNow(path, size);
    if (fd < 0) {
        result.outcome = WriteBackOutcome::NotFound;
        return;
    }
    const std::uint64_t at = UserRecordOffset(n);
    ReadFreshFromKept(at, kUserRecordSize);
    const bool whole = size >= at + kUserRecordSize &&
                       Platform::ReadUpToAt(fd, &result.before, sizeof result.before, at, path) ==
                           sizeof result.before;
    result.outcome = whole && SameUser(result.before, Kept().asRead) ? WriteBackOutcome::Unchanged
                                                                     : WriteBackOutcome::Gone;
}

// A refusal that waiting cannot cure (a gone user, the file-size limit, a
// full file), remembered so that the same key pressed right after is known.
struct Refusal {
    bool active = false;
    std::uint8_t key = 0;
    std::uint32_t count = 0;
};

Refusal refusal;

bool WaitingCannotCure(WriteBackOutcome outcome) {
    return outcome == WriteBackOutcome::Gone || outcome == WriteBackOutcome::TooLarge ||
           outcome == WriteBackOutcome::Full;
}

// The record on the form differs from the record as read in a field: a
// refusal of it leaves an edit unwritten.
bool HoldsChanges(const UserRecord& record) {
    const KeptUser& kept = Kept();
    return !kept.inFile || AnyFieldDiffers(record, kept.asRead);  // a new user is all edit
}

bool SameKeyRightAfterRefusal() {
    return refusal.active && Door.CommandKey == refusal.key &&
           Door.CommandCount == refusal.count + 1;
}

}  // namespace

WriteBackResult WriteUser(const UserRecord& record, std::int32_t& n) {
    WriteBackResult result;
    result.number = n;
    // The commands of a view-only door never ask; should one, it is told no.
    if (Door.ViewOnly) {
        result.outcome = WriteBackOutcome::ViewOnly;
        return result;
    }
    const KeptUser& kept = Kept();
    if (kept.inFile && (n < 0 || n != kept.number)) {
        // Not the record that was read: its user cannot be told at all.
        result.outcome = WriteBackOutcome::Gone;
        return result;
    }
    if (kept.inFile && !AnyFieldDiffers(record, kept.asRead)) {
        LookWithoutChange(n, result);
        return result;
    }
    lockWaitSaid = false;
    for (int attempt = 0;; ++attempt) {
        if (attempt == kMostReopens) {
            result.outcome = WriteBackOutcome::Locked;
            break;
        }
        Step step;
        // The kept descriptor, its identity known from its open: the check
        // that it is still Users.Bbs is made once, under the lock.
        step.fd = KeptUserFile(step.path, step.identity);
        if (step.fd < 0) {
            result.outcome = WriteBackOutcome::NotFound;
            break;
        }
        const bool done =
            kept.inFile ? WriteInPlace(record, n, step, result) : Append(record, n, step, result);
        if (done) break;
        result = WriteBackResult{};
        result.number = n;
    }
    result.waitSaid = lockWaitSaid;
    if (UserScanActive() && (result.outcome == WriteBackOutcome::Written ||
                             result.outcome == WriteBackOutcome::Appended))
        UserScanForget();
    return result;
}

LockWaitSay SetLockWaitSay(LockWaitSay say) {
    const LockWaitSay was = lockWaitSay;
    lockWaitSay = say;
    return was;
}

WriteBackResult WriteBackBeforeCommand(const UserRecord& record, std::int32_t& n) {
    WriteBackResult result = WriteUser(record, n);
    if (!WaitingCannotCure(result.outcome)) {
        refusal.active = false;
        return result;
    }
    result.editLost = result.outcome != WriteBackOutcome::Gone || HoldsChanges(record);
    if (SameKeyRightAfterRefusal()) {
        refusal.active = false;
        result.again = true;
        result.goingOn = result.outcome == WriteBackOutcome::Gone;
        return result;
    }
    refusal = {true, Door.CommandKey, Door.CommandCount};
    return result;
}

bool CommandMayGoOn(const WriteBackResult& result) {
    switch (result.outcome) {
        case WriteBackOutcome::Unchanged:
        case WriteBackOutcome::Written:
        case WriteBackOutcome::Appended: return true;
        case WriteBackOutcome::Gone: return result.goingOn;
        case WriteBackOutcome::Locked:
        case WriteBackOutcome::NotFound:
        case WriteBackOutcome::TooLarge:
        case WriteBackOutcome::Full:
        case WriteBackOutcome::ViewOnly: return false;
    }
    return false;
}
