/* A file system of the tests' own that stands in for a share which stops
 * answering: every call is passed through to a backing folder, and while a
 * flag file exists the calls wait, as a server that no longer answers
 * keeps its clients waiting. The flag's words say how:
 *   (empty)      every call waits until the flag is removed
 *   OP           only the calls named OP (open, read, write, fsync, ...) wait
 *   MS           every call is held up MS milliseconds, then answered
 *   OP eio       the calls named OP fail with EIO (a write the share took
 *                and could not keep), without waiting
 * One thread answers every call in turn, so a waiting call holds up every
 * other, as on a share whose server is gone. Caches are off: each call of
 * the door reaches this program.
 *
 *   kivra_stall_fs BACKING FLAG MOUNTPOINT
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* backing;
static const char* flag;

static void Backing(char out[PATH_MAX], const char* path) {
    snprintf(out, PATH_MAX, "%s%s", backing, path);
}

static void SleepMs(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

/* The flag's words, or 0 when there is no flag. */
static int ReadFlag(char op[32], long* ms, int* eio) {
    char text[128] = "";
    op[0] = 0;
    *ms = -1;
    *eio = 0;
    FILE* f = fopen(flag, "r");
    if (!f) return 0;
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    for (char* word = strtok(text, " \t\r\n"); word; word = strtok(NULL, " \t\r\n")) {
        if (strcmp(word, "eio") == 0)
            *eio = 1;
        else if (word[0] >= '0' && word[0] <= '9')
            *ms = atol(word);
        else
            snprintf(op, 32, "%s", word);
    }
    return 1;
}

/* Before each call: waits, delays or fails it as the flag says. */
static int Gate(const char* name) {
    char op[32];
    long ms;
    int eio;
    if (!ReadFlag(op, &ms, &eio)) return 0;
    if (op[0] && strcmp(op, name) != 0) return 0;
    if (eio) return -EIO;
    if (ms >= 0) {
        SleepMs(ms);
        return 0;
    }
    while (access(flag, F_OK) == 0) SleepMs(20);
    return 0;
}

#define GATE(name)                    \
    do {                              \
        int gated = Gate(name);       \
        if (gated != 0) return gated; \
    } while (0)

static int Result(int r) { return r < 0 ? -errno : r; }

static int DoGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    GATE("getattr");
    if (fi) return Result(fstat((int)fi->fh, st));
    char p[PATH_MAX];
    Backing(p, path);
    return Result(lstat(p, st));
}

static int DoAccess(const char* path, int mask) {
    GATE("access");
    char p[PATH_MAX];
    Backing(p, path);
    return Result(access(p, mask));
}

static int DoReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                     struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    GATE("readdir");
    char p[PATH_MAX];
    Backing(p, path);
    DIR* d = opendir(p);
    if (!d) return -errno;
    for (struct dirent* e; (e = readdir(d));) fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}

static int DoOpen(const char* path, struct fuse_file_info* fi) {
    GATE("open");
    char p[PATH_MAX];
    Backing(p, path);
    int fd = open(p, fi->flags & ~O_NONBLOCK);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1;
    return 0;
}

static int DoCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
    GATE("create");
    char p[PATH_MAX];
    Backing(p, path);
    int fd = open(p, fi->flags & ~O_NONBLOCK, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1;
    return 0;
}

static int DoRead(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
    (void)path;
    GATE("read");
    return Result((int)pread((int)fi->fh, buf, size, off));
}

static int DoWrite(const char* path, const char* buf, size_t size, off_t off,
                   struct fuse_file_info* fi) {
    (void)path;
    GATE("write");
    return Result((int)pwrite((int)fi->fh, buf, size, off));
}

static int DoFsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    GATE("fsync");
    return Result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int DoFlush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    GATE("flush");
    return 0;
}

static int DoRelease(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int DoTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    GATE("truncate");
    if (fi) return Result(ftruncate((int)fi->fh, size));
    char p[PATH_MAX];
    Backing(p, path);
    return Result(truncate(p, size));
}

static int DoUnlink(const char* path) {
    GATE("unlink");
    char p[PATH_MAX];
    Backing(p, path);
    return Result(unlink(p));
}

static int DoRename(const char* from, const char* to, unsigned int flags) {
    GATE("rename");
    if (flags) return -EINVAL;
    char a[PATH_MAX], b[PATH_MAX];
    Backing(a, from);
    Backing(b, to);
    return Result(rename(a, b));
}

static int DoChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    GATE("chmod");
    if (fi) return Result(fchmod((int)fi->fh, mode));
    char p[PATH_MAX];
    Backing(p, path);
    return Result(chmod(p, mode));
}

static int DoChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    GATE("chown");
    if (fi) return Result(fchown((int)fi->fh, uid, gid));
    char p[PATH_MAX];
    Backing(p, path);
    return Result(lchown(p, uid, gid));
}

static int DoUtimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
    GATE("utimens");
    if (fi) return Result(futimens((int)fi->fh, tv));
    char p[PATH_MAX];
    Backing(p, path);
    return Result(utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW));
}

static void* DoInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    return NULL;
}

static const struct fuse_operations kOps = {
    .getattr = DoGetattr,
    .access = DoAccess,
    .readdir = DoReaddir,
    .open = DoOpen,
    .create = DoCreate,
    .read = DoRead,
    .write = DoWrite,
    .fsync = DoFsync,
    .flush = DoFlush,
    .release = DoRelease,
    .truncate = DoTruncate,
    .unlink = DoUnlink,
    .rename = DoRename,
    .chmod = DoChmod,
    .chown = DoChown,
    .utimens = DoUtimens,
    .init = DoInit,
};

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: kivra_stall_fs BACKING FLAG MOUNTPOINT\n");
        return 2;
    }
    backing = argv[1];
    flag = argv[2];
    char* args[] = {argv[0], "-f", "-s", "-o", "fsname=kivra_stall_fs", argv[3], NULL};
    return fuse_main(6, args, &kOps, NULL);
}
