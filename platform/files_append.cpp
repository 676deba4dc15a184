// Lines appended under the lock on the end of the file, with the cut-back
// of a short write; and the end line of a fatal signal, prepared in the
// door's own context and written from the handler. Only async-signal-safe
// calls are made here (open, fstat, fcntl, write, ftruncate, close,
// pthread_sigmask, clock_gettime, nanosleep).
#include "platform/files_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/files_calls.h"
#include "platform/files_lock.h"

namespace Platform {

const EndSignal kEndSignals[3] = {
    {SIGTERM, 128 + SIGTERM, "SIGTERM"},
    {SIGINT, 128 + SIGINT, "SIGINT"},
    {SIGQUIT, 128 + SIGQUIT, "SIGQUIT"},
};

namespace {

// The signals that end the door: none may cut a line in two, and the end
// line of one is never written inside another line.
sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const EndSignal& s : kEndSignals) sigaddset(&set, s.signal);
    return set;
}

AppendOutcome WriteOnce(int fd, const char* line, std::size_t size) {
    ssize_t n;
    {
        const CallWatch call;
        do n = write(fd, line, size);
        while (n < 0 && errno == EINTR);
    }
    if (n == static_cast<ssize_t>(size)) return AppendOutcome::Written;
    if (n < 0 && errno == EPIPE) return AppendOutcome::NoReader;
    return AppendOutcome::NoRoom;
}

// A regular file: the line is written at the end under the lock, and a
// short write is cut back to where the line began. All writers lock from
// the end to no end, so any two locks overlap and only one line is being
// written at a time: the cut-back never takes another program's line.
AppendOutcome WriteLocked(int fd, const char* line, std::size_t size, int waitMs) {
    struct stat st;
    if (const CallWatch call; fstat(fd, &st) != 0) return AppendOutcome::Unopenable;
    const auto lockedFrom = static_cast<std::uint64_t>(st.st_size);
    const LockOutcome lock = LockRange(fd, lockedFrom, 0, waitMs);
    if (lock == LockOutcome::Busy) return AppendOutcome::Busy;
    AppendOutcome outcome = AppendOutcome::NoRoom;
    int result;
    {
        const CallWatch call;
        result = fstat(fd, &st);
    }
    if (result == 0) {
        const off_t start = st.st_size;
        outcome = WriteOnce(fd, line, size);
        const CallWatch call;
        if (outcome != AppendOutcome::Written)
            while (ftruncate(fd, start) != 0 && errno == EINTR) continue;
    }
    if (lock == LockOutcome::Held) UnlockRange(fd, lockedFrom, 0);
    return outcome;
}

AppendOutcome AppendOpen(const char* path, const char* line, std::size_t size, int waitMs) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    int fd;
    {
        const CallWatch call;
        do fd = open(path, kFlags, 0644);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        if (errno == ENXIO) return AppendOutcome::NoReader;
        if (errno == ENOSPC || errno == EDQUOT) return AppendOutcome::NoRoom;
        return AppendOutcome::Unopenable;
    }
    AppendOutcome outcome;
    struct stat st;
    int result;
    {
        const CallWatch call;
        result = fstat(fd, &st);
    }
    if (result != 0)
        outcome = AppendOutcome::Unopenable;
    else if (S_ISREG(st.st_mode))
        outcome = WriteLocked(fd, line, size, waitMs);
    else if (S_ISFIFO(st.st_mode) && size > PIPE_BUF)
        // Only this much goes into a pipe whole; more could be cut in two.
        outcome = AppendOutcome::NoRoom;
    else
        outcome = WriteOnce(fd, line, size);
    const CallWatch call;
    close(fd);
    return outcome;
}

// The end line of a fatal signal, kept where the handler can reach it. A
// text is changed only with the ending signals held, so a handler never
// reads one half written.
constexpr std::size_t kTextMax = 16384;
constexpr int kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

char journalPath[PATH_MAX];
bool journalSet = false;
int journalWaitMs = 0;
char endTexts[kEndSignalCount][kTextMax];
std::size_t endTextSizes[kEndSignalCount] = {};
char endLine[kUtcStampSize + kTextMax + 2];
volatile sig_atomic_t endLineWritten = 0;

int EndSignalIndex(int signal) {
    for (int i = 0; i < kEndSignalCount; ++i)
        if (kEndSignals[i].signal == signal) return i;
    return -1;
}

sigset_t HoldEndingSignals() {
    const sigset_t ending = EndingSignals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    return before;
}

void ReleaseEndingSignals(const sigset_t& before) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

AppendOutcome AppendLine(const char* path, const char* line, std::size_t size, int waitMs) {
    const sigset_t before = HoldEndingSignals();
    const AppendOutcome outcome = AppendOpen(path, line, size, waitMs);
    ReleaseEndingSignals(before);
    return outcome;
}

// Days to a civil date: the proleptic Gregorian calendar counted in eras of
// 400 years from 1 March 0000, so that the leap day is the last of a year.
void FormatUtcStamp(std::time_t when, char (&text)[kUtcStampSize]) {
    long long days = static_cast<long long>(when) / 86400;
    long long seconds = static_cast<long long>(when) % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const long long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0) year = 0;
    if (year > 9999) year = 9999;
    const struct {
        long long value;
        int digits;
        char after;
    } parts[] = {{year, 4, '-'},
                 {month, 2, '-'},
                 {day, 2, 'T'},
                 {seconds / 3600, 2, ':'},
                 {seconds / 60 % 60, 2, ':'},
                 {seconds % 60, 2, 'Z'}};
    std::size_t at = 0;
    for (const auto& part : parts) {
        long long v = part.value;
        for (int i = part.digits - 1; i >= 0; --i) {
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        at += static_cast<std::size_t>(part.digits);
        text[at++] = part.after;
    }
    text[at] = '\0';
}

void SetSignalEndJournal(const std::string& path, int waitMs) {
    const sigset_t before = HoldEndingSignals();
    journalSet = path.size() < sizeof journalPath;
    if (journalSet) std::memcpy(journalPath, path.c_str(), path.size() + 1);
    journalWaitMs = waitMs;
    ReleaseEndingSignals(before);
}

void SetSignalEndText(int signal, const std::string& text) {
    const int i = EndSignalIndex(signal);
    if (i < 0) return;
    const sigset_t before = HoldEndingSignals();
    // A text too long for its room leaves that signal without a line
    // rather than with a line cut short.
    endTextSizes[i] = text.size() <= kTextMax ? text.size() : 0;
    std::memcpy(endTexts[i], text.data(), endTextSizes[i]);
    ReleaseEndingSignals(before);
}

void WriteSignalEndLine(int signal) {
    const int i = EndSignalIndex(signal);
    if (endLineWritten || !journalSet || i < 0 || endTextSizes[i] == 0) return;
    endLineWritten = 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[kUtcStampSize];
    FormatUtcStamp(now.tv_sec, stamp);
    std::size_t size = kUtcStampSize - 1;
    std::memcpy(endLine, stamp, size);
    endLine[size++] = ' ';
    std::memcpy(endLine + size, endTexts[i], endTextSizes[i]);
    size += endTextSizes[i];
    endLine[size++] = '\n';
    AppendLine(journalPath, endLine, size, journalWaitMs);
}

}  // namespace Platform
