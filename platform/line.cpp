// The caller's line: opening what KIVRA_PORT names, raw mode on a terminal
// device, the carrier, and buffered bytes both ways. Output goes out as the
// line takes it and never holds the door: a caller who stops reading must
// not take the node and the sysop's console with him. The line is handed
// back as it was found: its terminal settings, the file flags of a
// descriptor shared with the BBS or a bridge, and a socket's own options
// come back at every end.
#include "platform/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/process.h"
#include "platform/raw_mode.h"
#include "platform/signals.h"
#include "platform/telnet.h"
#include "platform/terminal.h"
#include "platform/write_now.h"

namespace Platform {

namespace {

constexpr std::size_t kReadChunk = 4096;
// Output starts going out once this much is queued, and past the bound what
// waits is dropped: many whole screens, far more than any one command
// draws, so only a line that takes nothing for a long time ever meets it.
constexpr std::size_t kFlushAt = 1 << 14;
constexpr std::size_t kOutputBound = 1 << 16;
// The flush at the door's end: given up once the line has taken no byte
// for a while, or after a few seconds in all, so that the end of a door
// whose caller stopped reading is the end all the same.
constexpr int kEndQuietMs = 2000;
constexpr int kEndFlushMs = 8000;
constexpr char kColourReset[] = "\x1b[0m";

// The socket options the door sets on a caller's TCP connection so that a
// peer gone without a word (a dropped modem, a NAT that forgot him) is
// noticed; the socket's own values are kept and put back at every end.
struct SocketOptionName {
    int level, name;
};
constexpr SocketOptionName kDeadPeerOptions[] = {
    {SOL_SOCKET, SO_KEEPALIVE}, {IPPROTO_TCP, TCP_KEEPIDLE},     {IPPROTO_TCP, TCP_KEEPINTVL},
    {IPPROTO_TCP, TCP_KEEPCNT}, {IPPROTO_TCP, TCP_USER_TIMEOUT},
};
constexpr int kDeadPeerOptionCount = sizeof kDeadPeerOptions / sizeof kDeadPeerOptions[0];

struct Line {
    bool open = false;
    int inputFd = -1;
    int outputFd = -1;
    bool ownsFd = false;  // opened here from a path
    bool stdio = false;
    bool modemSignals = false;  // TIOCMGET answers: the carrier is DCD
    bool telnet = false;
    bool dead = false;             // hang-up, end of stream or error seen
    bool restoreSettings = false;  // a terminal, raw for now
    termios saved{};
    // The file flags of the descriptors as found (an inherited one, or
    // standard input and output), -1 for none.
    int flagsFd[2] = {-1, -1};
    int savedFlags[2] = {-1, -1};
    // A TCP socket's own dead-peer options, while the door's are set.
    bool socketOptionsSet = false;
    SocketOption savedSocketOptions[kDeadPeerOptionCount]{};
    std::string input;
    std::size_t inputPos = 0;
    // Bytes for the caller from outputPos on; each piece (one write of the
    // door, one telnet answer) ends at an offset of pieceEnds, so a drop
    // never cuts an escape sequence or a telnet command in two.
    std::string output;
    std::size_t outputPos = 0;
    std::deque<std::size_t> pieceEnds;
    std::size_t pieceStart = 0;   // where the piece at outputPos begins
    bool screenLost = false;      // output was dropped: the caller's screen is not whole
    long long stalledSince = -1;  // bytes wait that the line has not taken since then
    TelnetState telnetState;
    // A caller's terminal of today: the door's code page 437 goes out as
    // UTF-8 and what it types comes in as code page 437.
    bool utf8 = false;
    Cp437Converter encoder;
    Utf8Decoder decoder;
    // The caller's keys decoded from the input, not yet read.
    KeyDecoder keyDecoder = KeyDecoderFor(kCallerKeys);
    std::string keys;
    std::size_t keysPos = 0;
    // The stall notice's way onto the line (LineWriteNow).
    NowWriter nowWriter;
    bool nowWriterTried = false;
};

Line line;
bool hookAdded = false;
std::string openFailure;

// The caller's data bytes, in the door's code page, at the end of the input.
void TakeInput(std::string_view data) {
    if (line.utf8)
        Utf8ToCp437(line.decoder, data, line.input);
    else
        line.input.append(data);
}

// Marks the end of what the output holds as the end of a piece.
void EndPiece() {
    if (line.pieceEnds.empty() || line.pieceEnds.back() != line.output.size())
        line.pieceEnds.push_back(line.output.size());
}

// Takes what the line holds now into the input buffer, without waiting;
// notices the end of the other side as soon as the system knows of it,
// even while bytes are still unread: they came with the drop, and are not
// the caller's keys.
void Pump() {
    if (!line.open || line.dead) return;
    bool room = line.input.size() - line.inputPos < kReadChunk;
    pollfd p{line.inputFd, static_cast<short>(room ? POLLIN | POLLRDHUP : POLLRDHUP), 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (p.revents & (POLLNVAL | POLLHUP | POLLRDHUP | POLLERR)) {
        line.dead = true;
        return;
    }
    if (!room) return;
    char buffer[kReadChunk];
    ssize_t n = read(line.inputFd, buffer, sizeof buffer);
    if (n > 0) {
        if (line.inputPos == line.input.size()) {
            line.input.clear();
            line.inputPos = 0;
        }
        std::string_view got(buffer, static_cast<std::size_t>(n));
        if (line.telnet) {
            std::string data;
            TelnetDecode(line.telnetState, got, data, line.output);
            EndPiece();
            TakeInput(data);
        } else {
            TakeInput(got);
        }
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // End of file, EIO of a hung-up terminal, a reset connection.
        line.dead = true;
    }
}

bool ParseFd(const std::string& text, int& fd) {
    if (text.empty() || text.size() > 9) return false;
    fd = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        fd = fd * 10 + (c - '0');
    }
    return true;
}

// A connected TCP socket speaks telnet; any other socket (a local bridge)
// carries the caller's bytes unchanged.
bool SetUpSocket(int fd) {
    int domain = 0, type = 0;
    socklen_t size = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return false;
    size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return false;
    line.telnet = domain == AF_INET || domain == AF_INET6;
    if (!line.telnet) return true;
    // A client's Synch comes as urgent data (IAC DM): kept in the stream,
    // the decoder takes it as the command it is; taken out, it would leave
    // half a command behind, a stray key or a swallowed one.
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) != 0) return false;
    TelnetStart(line.telnetState, line.output);
    EndPiece();
    return true;
}

// Sets the line up on fd: raw mode on a terminal, telnet on a TCP socket.
bool SetUpFd(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (S_ISSOCK(st.st_mode)) return SetUpSocket(fd);
    if (isatty(fd)) {
        if (!RawModeEnterKept(fd, RawFor::CallerLine, line.saved)) return false;
        line.restoreSettings = true;
        int bits = 0;
        line.modemSignals = ioctl(fd, TIOCMGET, &bits) == 0;
    }
    return true;
}

// Keeps the descriptor's file flags for every end, signals included, then
// sets O_NONBLOCK: the open file is shared with the BBS or its bridge, whose
// next blocking read or write would otherwise fail at once.
bool SetNonBlockingKept(int slot, int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1) return false;
    line.flagsFd[slot] = fd;
    line.savedFlags[slot] = flags;
    SignalsKeepFileFlags(fd, flags);
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
}

bool OpenStdio() {
    if (fcntl(STDIN_FILENO, F_GETFL) == -1 || fcntl(STDOUT_FILENO, F_GETFL) == -1) return false;
    line.stdio = true;
    line.inputFd = STDIN_FILENO;
    line.outputFd = STDOUT_FILENO;
    // Both are kept before either is changed: the two are often one open
    // file (a socket on both), and the second would be kept as changed.
    const int inFlags = fcntl(STDIN_FILENO, F_GETFL);
    line.flagsFd[0] = STDIN_FILENO;
    line.savedFlags[0] = inFlags;
    SignalsKeepFileFlags(STDIN_FILENO, inFlags);
    if (!SetNonBlockingKept(1, STDOUT_FILENO)) return false;
    // The caller's bridge may have put a terminal there: raw for the run,
    // and given back as it was at the end, like the local console.
    if (isatty(STDIN_FILENO)) {
        if (!RawModeEnterKept(STDIN_FILENO, RawFor::CallerStdio, line.saved)) return false;
        line.restoreSettings = true;
    }
    return true;
}

// The descriptor's open file is the BBS's too: left non-blocking, the BBS's
// next blocking read would fail at once and could drop the caller.
bool OpenInherited(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) != O_RDWR) return false;
    line.inputFd = line.outputFd = fd;
    return SetNonBlockingKept(0, fd) && SetUpFd(fd);
}

bool OpenPath(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    line.inputFd = line.outputFd = fd;
    line.ownsFd = true;
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && SetUpFd(fd);
}

// Also after a failed open, so a line half set up is given back too.
void GiveBack() {
    if (line.restoreSettings) {
        tcsetattr(line.inputFd, TCSANOW, &line.saved);
        SignalsForgetTerminal(line.inputFd);
        line.restoreSettings = false;
    }
    // In the reverse order of keeping: where the two are one open file,
    // the flags it was found with come back last.
    for (int slot : {1, 0}) {
        if (line.savedFlags[slot] == -1) continue;
        fcntl(line.flagsFd[slot], F_SETFL, line.savedFlags[slot]);
        SignalsForgetFileFlags(line.flagsFd[slot]);
        line.savedFlags[slot] = -1;
    }
    if (line.socketOptionsSet) {
        for (const SocketOption& o : line.savedSocketOptions)
            setsockopt(line.outputFd, o.level, o.name, &o.value, sizeof o.value);
        SignalsForgetSocketOptions(line.outputFd);
        line.socketOptionsSet = false;
    }
}

// Writes what the line takes now, without waiting. The stall's clock runs
// from the last byte the line took while bytes waited.
void WriteWhatTheLineTakes() {
    std::size_t took = 0;
    while (line.outputPos < line.output.size()) {
        if (line.dead || HangupReceived()) {
            // Once the caller is gone his bytes have nowhere to go.
            line.outputPos = line.output.size();
            break;
        }
        ssize_t n = write(line.outputFd, line.output.data() + line.outputPos,
                          line.output.size() - line.outputPos);
        if (n > 0) {
            line.outputPos += static_cast<std::size_t>(n);
            took += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            line.dead = true;  // EPIPE, EIO, a reset, a timed-out peer: the caller is gone
        }
    }
    while (!line.pieceEnds.empty() && line.pieceEnds.front() <= line.outputPos) {
        line.pieceStart = line.pieceEnds.front();
        line.pieceEnds.pop_front();
    }
    const bool waiting = line.outputPos < line.output.size();
    if (!waiting) {
        line.output.clear();
        line.outputPos = 0;
        line.pieceEnds.clear();
        line.pieceStart = 0;
    } else if (line.outputPos >= kOutputBound) {
        // What was taken goes, so that a line that trickles never lets the
        // buffer grow.
        line.output.erase(0, line.pieceStart);
        for (std::size_t& end : line.pieceEnds) end -= line.pieceStart;
        line.outputPos -= line.pieceStart;
        line.pieceStart = 0;
    }
    if (took > 0 || (!waiting && !line.screenLost))
        line.stalledSince = waiting ? MonotonicMs() : -1;
    else if (waiting && line.stalledSince < 0)
        line.stalledSince = MonotonicMs();
}

// Past the bound: the pieces not begun are dropped, the piece begun goes
// out whole, and everything the door writes until the caller's screen is
// drawn anew is dropped too; the stall's clock runs on.
void DropWhatWaits() {
    const bool begun = line.outputPos > line.pieceStart;
    line.output.resize(begun && !line.pieceEnds.empty() ? line.pieceEnds.front() : line.outputPos);
    line.pieceEnds.clear();
    EndPiece();
    line.screenLost = true;
    if (line.stalledSince < 0) line.stalledSince = MonotonicMs();
}

// A TCP connection (not a local socket, not a terminal), whether it speaks
// telnet or carries a bridge's bytes on standard I/O.
bool IsTcpSocket(int fd) {
    int domain = 0, protocol = 0;
    socklen_t size = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return false;
    size = sizeof protocol;
    if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) != 0) return false;
    return (domain == AF_INET || domain == AF_INET6) && protocol == IPPROTO_TCP;
}

bool LineTakesBytes() {
    pollfd p{line.outputFd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
}

// The flush at the door's end, bounded: a line that takes nothing for a
// while, or is still busy after some seconds, keeps what it has not taken.
void FlushAtEnd() {
    const long long start = MonotonicMs();
    long long lastTook = start;
    for (;;) {
        const std::size_t pendingBefore = line.output.size() - line.outputPos;
        WriteWhatTheLineTakes();
        const std::size_t pendingAfter = line.output.size() - line.outputPos;
        if (pendingAfter == 0 || line.dead || HangupReceived()) return;
        const long long now = MonotonicMs();
        if (pendingAfter < pendingBefore) lastTook = now;
        const long long left = std::min(lastTook + kEndQuietMs, start + kEndFlushMs) - now;
        if (left <= 0) return;
        pollfd p{line.outputFd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

// A terminal of today keeps the last colour it was sent after the door
// has gone, where a BBS takes over from a door's colours as it always has:
// a UTF-8 caller is sent the reset after the door's last bytes.
void AtEnd() {
    if (line.utf8) LineWrite(kColourReset);
    FlushAtEnd();
    SignalsResetLineColourAtEnd(-1);
    NowWriterClose(line.nowWriter);
    GiveBack();
}

}  // namespace

std::string LineOpenFailure() { return openFailure; }

bool LineIsStdio() { return GetEnvironment("KIVRA_PORT") == "stdio"; }

void LineKeepReportsOff() {
    const std::string port = GetEnvironment("KIVRA_PORT");
    int fd = -1;
    if (port == "stdio")
        SetReportCallersLine(STDIN_FILENO, STDOUT_FILENO);
    else if (port.rfind("fd:", 0) == 0 && ParseFd(port.substr(3), fd))
        SetReportCallersLine(fd, fd);
}

bool LineSharesConsole() {
    if (!line.open) return false;
    if (line.stdio) return true;
    struct stat lineFile;
    if (fstat(line.inputFd, &lineFile) != 0) return false;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        struct stat console;
        if (fstat(fd, &console) == 0 && console.st_dev == lineFile.st_dev &&
            console.st_ino == lineFile.st_ino)
            return true;
    }
    return false;
}

bool LineOpen(int portNumber) {
    LineClose();
    SignalsInstall();
    std::string port = GetEnvironment("KIVRA_PORT");
    openFailure.clear();
    errno = 0;
    bool opened;
    if (port == "stdio") {
        opened = OpenStdio();
    } else if (port.rfind("fd:", 0) == 0) {
        int fd = -1;
        opened = ParseFd(port.substr(3), fd) && OpenInherited(fd);
    } else {
        if (port.empty()) port = "/dev/ttyS" + std::to_string(portNumber - 1);
        opened = OpenPath(port);
    }
    if (!opened) {
        // A refusal of the door's own (no terminal, a descriptor not open
        // both ways) sets no errno.
        const int error = errno != 0 ? errno : EINVAL;
        openFailure = port + ": " + std::strerror(error);
        GiveBack();
        if (line.ownsFd) close(line.inputFd);
        line = Line();
        return false;
    }
    line.open = true;
    SetReportCallersLine(line.inputFd, line.outputFd);
    if (!hookAdded) {
        AddCleanupHook(AtEnd);
        hookAdded = true;
    }
    return true;
}

void LineClose() {
    if (!line.open) return;
    AtEnd();
    if (line.ownsFd) close(line.inputFd);
    line = Line();
    SetReportCallersLine(-1, -1);
}

bool LineCarrier() {
    if (!line.open || HangupReceived()) return false;
    Pump();
    if (line.dead) return false;
    if (!line.modemSignals) return true;
    int bits = 0;
    if (ioctl(line.inputFd, TIOCMGET, &bits) != 0) {
        line.dead = true;  // the device went away (a USB adapter pulled)
        return false;
    }
    return (bits & TIOCM_CAR) != 0;
}

bool LineByteReady() {
    if (line.inputPos == line.input.size()) Pump();
    return line.inputPos < line.input.size();
}

int LineReadByte() {
    if (line.inputPos == line.input.size()) return -1;
    return static_cast<unsigned char>(line.input[line.inputPos++]);
}

// Bytes are decoded one at a time until a key is whole, so the work per key
// does not grow with the input still waiting, and what is not decoded yet
// stays bytes (for the probe's answer, for a change of character set). A
// look that finds no byte is what ends a sequence by its time: bytes that
// were there came in time, however long the door was busy before it looked.
bool LineKeyReady() {
    if (line.keysPos < line.keys.size()) return true;
    line.keys.clear();
    line.keysPos = 0;
    const long long now = MonotonicMs();
    bool tookBytes = false;
    while (line.keys.empty() && LineByteReady()) {
        const char c = static_cast<char>(LineReadByte());
        KeyDecoderFeedWaiting(line.keyDecoder, std::string_view(&c, 1), now, line.keys);
        tookBytes = true;
    }
    if (!tookBytes) KeyDecoderTick(line.keyDecoder, now, line.keys);
    return !line.keys.empty();
}

int LineReadKey() {
    if (line.keysPos == line.keys.size()) return -1;
    return static_cast<unsigned char>(line.keys[line.keysPos++]);
}

int LinePeekKey() {
    if (line.keysPos == line.keys.size()) return -1;
    return static_cast<unsigned char>(line.keys[line.keysPos]);
}

int LinePendingKeyMs() {
    if (line.keysPos < line.keys.size()) return 0;
    return KeyDecoderTimeoutMs(line.keyDecoder, MonotonicMs());
}

void LineSetUtf8(bool utf8) {
    if (line.utf8 == utf8) return;
    line.utf8 = utf8;
    SignalsResetLineColourAtEnd(utf8 ? line.outputFd : -1);
    // What arrived before the switch and is still unread came as the
    // caller's terminal sent it: it is read in the new way too.
    std::string unread = line.input.substr(line.inputPos);
    line.input.clear();
    line.inputPos = 0;
    line.decoder = Utf8Decoder();
    TakeInput(unread);
}

bool LineUtf8() { return line.utf8; }

void LineUnread(std::string_view bytes) {
    // What was read already goes first, so that bytes put back over and
    // over never grow the buffer.
    line.input.erase(0, line.inputPos);
    line.inputPos = 0;
    line.input.insert(0, bytes);
}

void LineWrite(std::string_view bytes) {
    if (!line.open || line.screenLost) return;
    std::string converted;
    if (line.utf8) {
        Cp437ToUtf8(line.encoder, bytes, converted);
        bytes = converted;
    }
    if (line.telnet)
        TelnetEncode(bytes, line.output);
    else
        line.output.append(bytes);
    EndPiece();
    if (line.output.size() - line.outputPos < kFlushAt) return;
    WriteWhatTheLineTakes();
    if (line.output.size() - line.outputPos > kOutputBound) DropWhatWaits();
}

void LineFlush() {
    if (line.open) WriteWhatTheLineTakes();
}

int LineOutputWaitFd() {
    return line.open && !line.dead && line.outputPos < line.output.size() ? line.outputFd : -1;
}

long long LineStalledMs() {
    if (!line.open || line.dead || line.stalledSince < 0) return 0;
    // A screen lost with nothing left queued waits only while the line
    // still takes nothing: once it takes bytes, the stall is over.
    if (line.screenLost && line.outputPos == line.output.size() && LineTakesBytes()) {
        line.stalledSince = -1;
        return 0;
    }
    return MonotonicMs() - line.stalledSince;
}

bool LineTakeScreenLost() {
    if (!line.open || !line.screenLost) return false;
    LineFlush();
    if (line.outputPos < line.output.size() || !LineTakesBytes()) return false;
    line.screenLost = false;
    line.stalledSince = -1;
    return true;
}

void LineNoticeDeadPeerWithin(long long ms) {
    if (!line.open || line.socketOptionsSet || ms <= 0 || !IsTcpSocket(line.outputFd)) return;
    const int fd = line.outputFd;
    for (int i = 0; i < kDeadPeerOptionCount; ++i) {
        SocketOption& o = line.savedSocketOptions[i];
        o.level = kDeadPeerOptions[i].level;
        o.name = kDeadPeerOptions[i].name;
        socklen_t size = sizeof o.value;
        if (getsockopt(fd, o.level, o.name, &o.value, &size) != 0) return;
    }
    line.socketOptionsSet = true;
    SignalsKeepSocketOptions(fd, line.savedSocketOptions, kDeadPeerOptionCount);
    // Probes begin after a third of the time and are sent every sixth, and
    // unanswered data or probes end the connection when the time is up.
    const int seconds = static_cast<int>(std::max<long long>(1, ms / 1000));
    const int values[kDeadPeerOptionCount] = {
        1, std::max(1, seconds / 3), std::max(1, seconds / 6), 4,
        static_cast<int>(std::min<long long>(ms, 0x7fffffff))};
    for (int i = 0; i < kDeadPeerOptionCount; ++i)
        setsockopt(fd, kDeadPeerOptions[i].level, kDeadPeerOptions[i].name, &values[i],
                   sizeof values[i]);
}

bool LineWriteNow(std::string_view bytes) {
    // Bytes go in only between two pieces the line has taken whole; a
    // dropped screen is drawn anew anyway.
    if (!line.open || line.dead || line.screenLost || line.outputPos != line.pieceStart)
        return false;
    if (!line.nowWriterTried) {
        line.nowWriter = NowWriterFor(line.outputFd);
        line.nowWriterTried = true;
    }
    // A whole sequence of its own: it starts in no other, so the converter
    // starts afresh.
    std::string converted;
    if (line.utf8) {
        Cp437Converter fresh;
        Cp437ToUtf8(fresh, bytes, converted);
        bytes = converted;
    }
    std::string out;
    if (line.telnet)
        TelnetEncode(bytes, out);
    else
        out.assign(bytes);
    const std::size_t n = WriteNow(line.nowWriter, out);
    if (n == 0 || n == out.size()) return n > 0;
    // The rest is a piece of its own in front of what waits.
    const std::size_t rest = out.size() - n;
    line.output.insert(line.outputPos, out, n, rest);
    for (std::size_t& end : line.pieceEnds) end += rest;
    line.pieceEnds.push_front(line.outputPos + rest);
    if (line.stalledSince < 0) line.stalledSince = MonotonicMs();
    return true;
}

int LineInputFd() { return line.open && !line.dead ? line.inputFd : -1; }

}  // namespace Platform
