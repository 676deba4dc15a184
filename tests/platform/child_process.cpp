// Child processes for the platform tests.
#include "tests/platform/child_process.h"

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformTest {

long long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

pid_t StartChild(const std::function<int()>& body) {
    // No reset of the signals here: the body is a copy of the test process,
    // the platform layer's state with it (its handlers are installed once a
    // process), and must keep the dispositions that state stands for.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

int WaitChild(pid_t pid, int timeoutMs) {
    long long end = NowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        }
        if (NowMs() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        poll(nullptr, 0, 5);
    }
}

namespace {

// Reads until enough says so or the time is up; a closed or hung-up end
// stops it too.
std::string ReadWhile(int fd, const std::function<bool(const std::string&)>& enough, int timeoutMs) {
    std::string got;
    long long end = NowMs() + timeoutMs;
    while (!enough(got)) {
        long long left = end - NowMs();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

std::string ReadUntil(int fd, const std::string& text, int timeoutMs) {
    return ReadWhile(fd, [&](const std::string& got) { return got.find(text) != std::string::npos; },
                     timeoutMs);
}

std::string ReadFor(int fd, int timeoutMs) {
    return ReadWhile(fd, [](const std::string&) { return false; }, timeoutMs);
}

}  // namespace PlatformTest
