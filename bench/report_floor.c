/* The floor of the report figure: the least a program can do to write the
 * door's Report.txt for the measured report (Security below 9999, the
 * columns S, A, L, * and 3), in plain C. It reads Users.Bbs in pieces of
 * 64 KiB, tests each record where the piece holds it, puts each line
 * together in the output buffer in place, writes that buffer in pieces of
 * 64 KiB to a new file and renames the new file over the old report. No
 * allocation, no call per field; the pass goes as the door's does, from
 * the record after the starting one to the end, then from record 0 to the
 * starting one, and only the records the caller may see are tested. What
 * the door's report costs above this is the door's own work. */
#include "bench/report_floor.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kPiece = 65536, kRecord = 158, kLongestLine = 36 + 6 + 6 + 26 + 9 + 5 + 2 };

/* Offsets of the fields in a record (length byte first for texts). */
enum {
    kName = 0,
    kLocation = 36,
    kLastDate = 110,
    kAttribute = 119,
    kSecurity = 132,
    kTimesCalled = 134,
    kAnsiCapable = 8,
};

static const char kHeader[] =
    "Search items:\r\n"
    "Sececurity: <9999\r\n"
    "\r\n"
    "Name                                "
    "Sec   Calls Location                  Date     Ansi \r\n";

struct Out {
    int fd;
    size_t used;
    int failed;
    char buffer[2 * kPiece];
};

/* Writes the whole pieces buffered (everything when all) and keeps the
 * rest at the start. */
static void Flush(struct Out* out, int all) {
    size_t n = all ? out->used : out->used / kPiece * kPiece;
    for (size_t at = 0; at < n;) {
        ssize_t put = write(out->fd, out->buffer + at, n - at);
        if (put <= 0) {
            out->failed = 1;
            return;
        }
        at += (size_t)put;
    }
    memmove(out->buffer, out->buffer + n, out->used - n);
    out->used -= n;
}

static unsigned Word(const unsigned char* r, size_t at) {
    return (unsigned)r[at] | (unsigned)r[at + 1] << 8;
}

static size_t TextSize(const unsigned char* r, size_t at, size_t capacity) {
    return r[at] > capacity ? capacity : r[at];
}

/* Right-aligned in five, then a blank. */
static char* PutNumber(char* at, unsigned value) {
    char digits[5];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < 5; ++i) *at++ = ' ';
    while (n > 0) *at++ = digits[--n];
    *at++ = ' ';
    return at;
}

static char* PutLine(char* at, const unsigned char* r) {
    memset(at, ' ', 36);
    memcpy(at, r + kName + 1, TextSize(r, kName, 35));
    at = PutNumber(at + 36, Word(r, kSecurity));
    at = PutNumber(at, Word(r, kTimesCalled));
    memset(at, ' ', 26);
    memcpy(at, r + kLocation + 1, TextSize(r, kLocation, 25));
    at += 26;
    size_t date = TextSize(r, kLastDate, 8);
    memcpy(at, r + kLastDate + 1, date);
    at += date;
    *at++ = ' ';
    memcpy(at, (r[kAttribute] & kAnsiCapable) ? " ON  " : "OFF  ", 5);
    at += 5;
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

/* The records from..to (not including to), read in pieces of 64 KiB from
 * record from on; a record cut by a piece's end is finished from the next. */
static unsigned long ReportRange(int in, struct Out* out, long from, long to,
                                 unsigned callerSecurity) {
    static unsigned char piece[kPiece + kRecord];
    unsigned long written = 0;
    size_t held = 0; /* bytes of a cut record at the piece's start */
    off_t at = (off_t)from * kRecord, end = (off_t)to * kRecord;
    while (at < end && !out->failed) {
        size_t want = (size_t)(end - at) < kPiece ? (size_t)(end - at) : kPiece;
        ssize_t got = pread(in, piece + held, want, at);
        if (got <= 0) {
            out->failed = 1;
            break;
        }
        at += got;
        size_t bytes = held + (size_t)got, i = 0;
        for (; i + kRecord <= bytes; i += kRecord) {
            const unsigned char* r = piece + i;
            unsigned security = Word(r, kSecurity);
            if (security > callerSecurity || security >= 9999) continue;
            if (out->used + kLongestLine > sizeof out->buffer) Flush(out, 0);
            out->used = (size_t)(PutLine(out->buffer + out->used, r) - out->buffer);
            ++written;
        }
        held = bytes - i;
        memmove(piece, piece + i, held);
    }
    return written;
}

long FloorReport(const char* usersPath, const char* reportPath, long start,
                 unsigned callerSecurity) {
    static struct Out out;
    char newPath[4096];
    if (snprintf(newPath, sizeof newPath, "%s.new", reportPath) >= (int)sizeof newPath) return -1;
    int in = open(usersPath, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    struct stat st;
    if (fstat(in, &st) != 0) {
        close(in);
        return -1;
    }
    long records = (long)(st.st_size / kRecord);
    out.fd = open(newPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    out.used = 0;
    out.failed = out.fd < 0;
    if (out.failed) {
        close(in);
        return -1;
    }
    memcpy(out.buffer, kHeader, sizeof kHeader - 1);
    out.used = sizeof kHeader - 1;
    unsigned long written = 0;
    if (records > 0) {
        if (start < 0 || start >= records) start = records - 1;
        written = ReportRange(in, &out, start + 1, records, callerSecurity);
        written += ReportRange(in, &out, 0, start + 1, callerSecurity);
    }
    close(in);
    if (out.used + 64 > sizeof out.buffer) Flush(&out, 0);
    out.used += (size_t)sprintf(out.buffer + out.used, "%lu users written to REPORT.TXT.", written);
    Flush(&out, 1);
    if (close(out.fd) != 0) out.failed = 1;
    if (out.failed || rename(newPath, reportPath) != 0) {
        unlink(newPath);
        return -1;
    }
    return (long)written;
}
