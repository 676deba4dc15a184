// The caller's line: opening what KIVRA_PORT names, raw mode on a terminal
// device, the carrier, and buffered bytes both ways. Output waits while the
// line is full and is only ever dropped once the carrier is gone. The line
// is handed back as it was found: its terminal settings, and the file flags
// of a descriptor shared with the BBS, come back at every end.
#include "platform/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

namespace Platform {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kFlushAt = 1 << 16;
constexpr int kFullWaitMs = 100;
constexpr char kColourReset[] = "\x1b[0m";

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
    int savedFlags = -1;  // an inherited descriptor's flags as found
    std::string input;
    std::size_t inputPos = 0;
    std::string output;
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

bool OpenStdio() {
    if (fcntl(STDIN_FILENO, F_GETFL) == -1 || fcntl(STDOUT_FILENO, F_GETFL) == -1) return false;
    line.stdio = true;
    line.inputFd = STDIN_FILENO;
    line.outputFd = STDOUT_FILENO;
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
    line.savedFlags = flags;
    SignalsKeepFileFlags(fd, flags);
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) return false;
    return SetUpFd(fd);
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
    if (line.savedFlags != -1) {
        fcntl(line.inputFd, F_SETFL, line.savedFlags);
        SignalsForgetFileFlags(line.inputFd);
        line.savedFlags = -1;
    }
}

// A terminal of today keeps the last colour it was sent after the door
// has gone, where a BBS takes over from a door's colours as it always has:
// a UTF-8 caller is sent the reset after the door's last bytes.
void AtEnd() {
    if (line.utf8) LineWrite(kColourReset);
    LineFlush();
    SignalsResetLineColourAtEnd(-1);
    GiveBack();
}

}  // namespace

std::string LineOpenFailure() { return openFailure; }

bool LineIsStdio() { return GetEnvironment("KIVRA_PORT") == "stdio"; }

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
    if (!line.open) return;
    std::string converted;
    if (line.utf8) {
        Cp437ToUtf8(line.encoder, bytes, converted);
        bytes = converted;
    }
    if (line.telnet)
        TelnetEncode(bytes, line.output);
    else
        line.output.append(bytes);
    if (line.output.size() >= kFlushAt) LineFlush();
}

void LineFlush() {
    if (!line.open) return;
    std::size_t done = 0;
    while (done < line.output.size()) {
        if (line.dead || HangupReceived()) break;
        ssize_t n = write(line.outputFd, line.output.data() + done, line.output.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // A full line is waited for while the caller is still there.
            pollfd p{line.outputFd, POLLOUT, 0};
            if (poll(&p, 1, kFullWaitMs) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                line.dead = true;
            else if (!LineCarrier())
                break;
        } else {
            line.dead = true;  // EPIPE, EIO, a reset: the caller is gone
        }
    }
    line.output.clear();
}

int LineInputFd() { return line.open && !line.dead ? line.inputFd : -1; }

}  // namespace Platform
