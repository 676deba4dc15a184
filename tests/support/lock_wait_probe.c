/* How long a program waits for its write locks, seen from outside it: put
 * in front of the C library with LD_PRELOAD, it passes every fcntl call on
 * and, for the write locks (F_OFD_SETLK, F_SETLK, F_OFD_SETLKW, F_SETLKW
 * with F_WRLCK), times each lock from its first try to the try that got it.
 * A program that polls for a held lock tries the same range again and
 * again, one that waits in the queue tries once without waiting and then
 * waits (again after each interruption); a try on another range, or a pause
 * of more than kGaveUpMs since the last refused try, ends the wait without
 * the lock. With KIVRA_LOCK_WAITS
 * naming a file, one line is appended for each lock:
 *   got MICROSECONDS TRIES  the lock was had after that long, at that try
 *   gave-up MICROSECONDS    the program stopped trying after that long
 * The door is single-threaded, so one wait at a time is all there is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kGaveUpMs = 100 };

typedef int (*FcntlFn)(int, int, ...);

static struct {
    int active;
    int fd;
    off_t start, length;
    long long firstUs, lastUs;
    long tries;
} wait_;

static int logFd = -2;

static long long NowUs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void Note(const char* what, long long us, long tries) {
    if (logFd == -2) {
        const char* path = getenv("KIVRA_LOCK_WAITS");
        logFd = path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (logFd < 0) return;
    char line[64];
    const int n = tries ? snprintf(line, sizeof line, "%s %lld %ld\n", what, us, tries)
                        : snprintf(line, sizeof line, "%s %lld\n", what, us);
    const int saved = errno;
    if (write(logFd, line, (size_t)n) < 0) {
    }
    errno = saved;
}

static void GiveUp(void) {
    if (wait_.active) Note("gave-up", wait_.lastUs - wait_.firstUs, 0);
    wait_.active = 0;
}

__attribute__((destructor)) static void AtExit(void) { GiveUp(); }

static int Real(const char* name, int fd, int cmd, void* arg) {
    static FcntlFn real[2];
    const int which = strcmp(name, "fcntl") == 0 ? 0 : 1;
    if (!real[which]) real[which] = (FcntlFn)dlsym(RTLD_NEXT, name);
    return real[which](fd, cmd, arg);
}

static int Probe(const char* name, int fd, int cmd, void* arg) {
    int isWriteLock = 0;
#ifdef F_OFD_SETLK
    isWriteLock = cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
#endif
    if (cmd == F_SETLK || cmd == F_SETLKW) isWriteLock = 1;
    if (!isWriteLock || ((struct flock*)arg)->l_type != F_WRLCK) return Real(name, fd, cmd, arg);

    const struct flock* fl = (const struct flock*)arg;
    const long long now = NowUs();
    if (wait_.active && (wait_.fd != fd || wait_.start != fl->l_start ||
                         wait_.length != fl->l_len || now - wait_.lastUs > kGaveUpMs * 1000))
        GiveUp();
    if (!wait_.active) {
        wait_.active = 1;
        wait_.fd = fd;
        wait_.start = fl->l_start;
        wait_.length = fl->l_len;
        wait_.firstUs = now;
        wait_.tries = 0;
    }
    ++wait_.tries;
    const int result = Real(name, fd, cmd, arg);
    const int error = errno;
    wait_.lastUs = NowUs();
    if (result == 0) {
        Note("got", wait_.lastUs - wait_.firstUs, wait_.tries);
        wait_.active = 0;
    } else if (error != EAGAIN && error != EACCES && error != EINTR) {
        wait_.active = 0;   /* no locks here at all, or a fault: no wait */
    }
    errno = error;
    return result;
}

/* The third argument is an int or a pointer; either goes on as it came. */
int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return Probe("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return Probe("fcntl64", fd, cmd, arg);
}
