// Running a piece of the platform layer in a child process, for what can
// only be seen from outside: raw mode given back at the end, exit codes,
// signals, standard input and output of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace PlatformTest {

// Starts body in a forked child; the child ends with body's return value
// unless body ends the program itself.
pid_t StartChild(const std::function<int()>& body);

// Waits for the child: its exit code, or 128 + n when signal n ended it;
// -1 when it did not end within timeoutMs (it is killed then).
int WaitChild(pid_t pid, int timeoutMs);

// Reads from fd until text has arrived or timeoutMs has passed; gives all
// that was read.
std::string ReadUntil(int fd, const std::string& text, int timeoutMs);
// Reads whatever arrives on fd within timeoutMs.
std::string ReadFor(int fd, int timeoutMs);

long long NowMs();

}  // namespace PlatformTest
