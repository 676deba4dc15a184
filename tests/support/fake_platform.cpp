// The fake terminal and line behind tests/support/fake_platform.h.
#include "tests/support/fake_platform.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "platform/key_decoder.h"
#include "platform/line.h"
#include "platform/stall_notice.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace {

struct FakeState {
    std::deque<unsigned char> local, line;
    std::string localOut, lineOut;
    bool carrier = true;
    bool lineOpens = true;
    bool lineOpened = false;
    bool hangUpWhenIdle = true;
    int lineWrites = 0;
    bool lineUtf8 = false;   // the queued line bytes stand for decoded characters
    int idleWaits = 0;   // waits in a row that found no input
    std::deque<std::pair<int, std::string>> lineLater;
    // The caller's keys, decoded by the real decoder on a clock of the
    // fake's own: a wait with a key half come lets its time pass at once.
    Platform::KeyDecoder lineDecoder = Platform::KeyDecoderFor(Platform::kCallerKeys);
    std::string lineKeys;
    long long nowMs = 0;
};

FakeState& S() {
    static FakeState s;
    return s;
}

}  // namespace

namespace Fake {
void Reset() { S() = FakeState{}; }
void TypeLocal(const std::string& keys) { S().local.insert(S().local.end(), keys.begin(), keys.end()); }
void TypeLine(const std::string& bytes) { S().line.insert(S().line.end(), bytes.begin(), bytes.end()); }
std::size_t KeysLeft() { return S().local.size() + S().line.size() + S().lineKeys.size(); }
void TypeLineAfterWrites(int writes, const std::string& bytes) {
    S().lineLater.emplace_back(writes, bytes);
}
void SetCarrier(bool up) { S().carrier = up; }
void SetLineOpens(bool opens) { S().lineOpens = opens; }
bool LineWasOpened() { return S().lineOpened; }
void HangUpWhenIdle(bool hangUp) { S().hangUpWhenIdle = hangUp; }
const std::string& LocalOutput() { return S().localOut; }
const std::string& LineOutput() { return S().lineOut; }
void ClearOutput() {
    S().localOut.clear();
    S().lineOut.clear();
    S().lineWrites = 0;
}
int LineWriteCalls() { return S().lineWrites; }
}  // namespace Fake

namespace Platform {

void LocalConsoleInit(bool) {}
void LocalConsoleInitBridged() {}
void LocalConsoleRestore() {}
void LocalWrite(std::string_view bytes) { S().localOut.append(bytes); }
void LocalFlush() {}
bool LocalKeyWaiting() { return !S().local.empty(); }
int LocalReadKey() {
    if (S().local.empty()) return -1;
    int c = S().local.front();
    S().local.pop_front();
    return c;
}
void LocalScreenSize(int& columns, int& rows) {
    columns = 80;
    rows = 25;
}
int LocalInputFd() { return -1; }
// The fake's input ends as a whole: once the caller has "hung up" because
// nothing was left to read, the console has nothing left either.
bool LocalInputExhausted() { return S().local.empty() && !S().carrier; }
int LocalPendingTimeoutMs() { return -1; }
bool HangupReceived() { return false; }

bool LineOpen(int) {
    S().lineOpened = S().lineOpens;
    return S().lineOpens;
}
std::string LineOpenFailure() { return S().lineOpens ? "" : "/dev/fake: No such device"; }
bool LineIsStdio() { return false; }
void LineKeepReportsOff() {}
bool LineSharesConsole() { return false; }
bool LineCarrier() { return S().carrier; }
bool LineByteReady() { return !S().line.empty(); }
int LineReadByte() {
    if (S().line.empty()) return -1;
    int c = S().line.front();
    S().line.pop_front();
    return c;
}
bool LineKeyReady() {
    FakeState& f = S();
    if (!f.lineKeys.empty()) return true;
    bool tookBytes = false;
    while (f.lineKeys.empty() && !f.line.empty()) {
        const char c = static_cast<char>(f.line.front());
        f.line.pop_front();
        Platform::KeyDecoderFeedWaiting(f.lineDecoder, std::string_view(&c, 1), f.nowMs, f.lineKeys);
        tookBytes = true;
    }
    if (!tookBytes) Platform::KeyDecoderTick(f.lineDecoder, f.nowMs, f.lineKeys);
    return !f.lineKeys.empty();
}
int LineReadKey() {
    std::string& keys = S().lineKeys;
    if (keys.empty()) return -1;
    const int c = static_cast<unsigned char>(keys.front());
    keys.erase(0, 1);
    return c;
}
int LinePeekKey() {
    const std::string& keys = S().lineKeys;
    return keys.empty() ? -1 : static_cast<unsigned char>(keys.front());
}
int LinePendingKeyMs() {
    if (!S().lineKeys.empty()) return 0;
    return Platform::KeyDecoderTimeoutMs(S().lineDecoder, S().nowMs);
}
void LineWrite(std::string_view bytes) {
    S().lineOut.append(bytes);
    ++S().lineWrites;
    while (!S().lineLater.empty() && S().lineLater.front().first <= S().lineWrites) {
        const std::string& later = S().lineLater.front().second;
        S().line.insert(S().line.end(), later.begin(), later.end());
        S().lineLater.pop_front();
    }
}
void LineFlush() {}
int LineOutputWaitFd() { return -1; }
long long LineStalledMs() { return 0; }
bool LineTakeScreenLost() { return false; }
void LineNoticeDeadPeerWithin(long long) {}
int LineInputFd() { return -1; }
void LineSetUtf8(bool utf8) { S().lineUtf8 = utf8; }
bool LineUtf8() { return S().lineUtf8; }
void LineUnread(std::string_view bytes) { S().line.insert(S().line.begin(), bytes.begin(), bytes.end()); }

void WaitForInput(int, bool) {
    int& idleWaits = S().idleWaits;
    if (!S().local.empty() || !S().line.empty()) {
        idleWaits = 0;
        return;
    }
    // A lone ESC, or a sequence cut off, becomes keys once its time is up.
    const int pending = LinePendingKeyMs();
    if (pending >= 0) {
        S().nowMs += pending;
        return;
    }
    if (S().hangUpWhenIdle && S().carrier) {
        S().carrier = false;
        return;
    }
    // A door in LocalMode never looks at the carrier: give up after a while.
    if (!S().carrier && ++idleWaits < 1000) return;
    std::fprintf(stderr, "fake platform: the door waits for a key the test never gives\n");
    std::abort();
}

void SleepMs(int) {}

// The fake has no second thread: nothing is ever held up in a file call.
void StallNoticeStart(int, const StallTexts&, void (*)()) {}
void StallNoticeStop() {}
void StallNoticeAbandon() {}

}  // namespace Platform
