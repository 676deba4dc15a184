// Waiting for input on both sides at once. Output still buffered goes out
// first, so what the caller and the sysop see is complete before the door
// sits down to wait; what the caller's line does not take yet is written
// as room comes, while the wait goes on. A side that has ended is left out
// of the poll, so a dead input can never make the wait return at once over
// and over.
#include "platform/wait.h"

#include <poll.h>

#include "platform/line.h"
#include "platform/terminal.h"

namespace Platform {

void WaitForInput(int timeoutMs, bool includeLine) {
    LocalFlush();
    if (includeLine) LineFlush();
    // A key half come on either side is given its time, no longer.
    for (int pending : {LocalPendingTimeoutMs(), includeLine ? LinePendingKeyMs() : -1})
        if (pending >= 0 && pending < timeoutMs) timeoutMs = pending;
    if (timeoutMs <= 0) return;
    pollfd fds[3];
    nfds_t count = 0;
    if (LocalInputFd() >= 0) fds[count++] = {LocalInputFd(), POLLIN, 0};
    if (includeLine && LineInputFd() >= 0) {
        if (LineByteReady()) return;
        fds[count++] = {LineInputFd(), POLLIN, 0};
    }
    const nfds_t inputs = count;
    if (includeLine && LineOutputWaitFd() >= 0) fds[count++] = {LineOutputWaitFd(), POLLOUT, 0};
    poll(fds, count, timeoutMs);
    if (count > inputs && fds[inputs].revents != 0) LineFlush();
    // An input that ended shows as ready for ever: reading it now marks it
    // ended, so the next wait polls without it.
    for (nfds_t i = 0; i < inputs; ++i) {
        if (!(fds[i].revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
        if (fds[i].fd == LocalInputFd()) LocalKeyWaiting();
        if (includeLine && fds[i].fd == LineInputFd()) LineCarrier();
    }
}

void SleepMs(int ms) {
    LocalFlush();
    LineFlush();
    if (ms > 0) poll(nullptr, 0, ms);
}

}  // namespace Platform
