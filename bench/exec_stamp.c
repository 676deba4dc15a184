/* exec_stamp FILE PROGRAM [ARGS...]: writes the monotonic clock in
 * nanoseconds to FILE, then execs PROGRAM. The start-up figure times the
 * door from this stamp, the moment of its exec, rather than from the
 * harness's fork, whose own cost is no part of the door's start. */
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    FILE* f = fopen(argv[1], "w");
    if (!f) return 2;
    fprintf(f, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    if (fclose(f) != 0) return 2;
    execv(argv[2], argv + 2);
    return 127;
}
