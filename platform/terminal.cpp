// The local console on standard input and output. A terminal on standard
// input is put in raw mode and given back as it was at every end; any
// other standard input is read as bytes until it ends. Output is gathered
// and written in one piece at each flush, converted from code page 437 to
// UTF-8 when the locale asks for it. At every end the console's colour is
// reset, so the shell does not come back in the door's colours.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/process.h"
#include "platform/raw_mode.h"
#include "platform/signals.h"
#include "platform/write_now.h"

namespace Platform {

namespace {

// Past this much unflushed output a write goes out early, so a long run of
// output without a wait cannot grow without bound.
constexpr std::size_t kFlushAt = 1 << 16;

// Every attribute back to the terminal's default.
constexpr char kColourReset[] = "\x1b[0m";

struct Console {
    bool enabled = false;
    bool initialised = false;
    int inputFd = -1;  // -1 once the input has ended
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    bool bridged = false;  // standard I/O of a BBS bridge: its end is a hang-up
    bool rawSet = false;
    termios saved{};
    bool utf8 = false;
    Cp437Converter converter;
    std::string output;
    KeyDecoder decoder;
    std::deque<unsigned char> keys;
    NowWriter nowWriter;  // the stall notice's way out (LocalWriteNow)
    bool nowWriterTried = false;
};

Console console;

bool LocaleIsUtf8() {
    // The environment's locale is asked only for its character set; the
    // program itself goes on in the C locale, so that nothing else (case
    // rules of file names, number texts) changes with it.
    const char* set = std::setlocale(LC_ALL, "");
    bool utf8 = set && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_ALL, "C");
    return utf8;
}

void EndInput() {
    console.inputFd = -1;
    std::string keys;
    KeyDecoderFlush(console.decoder, keys);
    console.keys.insert(console.keys.end(), keys.begin(), keys.end());
}

// Takes whatever standard input holds now, without waiting. A pending
// sequence ends by its time only when there is nothing to read: bytes that
// are there came since the last look, in time as far as anyone can tell,
// however long the door was held up before this one.
void PumpInput() {
    std::string keys;
    long long now = MonotonicMs();
    bool tookBytes = false;
    if (console.inputFd >= 0) {
        pollfd p{console.inputFd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            if (p.revents & POLLNVAL) {
                EndInput();
            } else {
                char buffer[256];
                ssize_t n = read(console.inputFd, buffer, sizeof buffer);
                if (n > 0) {
                    KeyDecoderFeedWaiting(console.decoder, std::string_view(buffer, n), now, keys);
                    tookBytes = true;
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    // A terminal that ends has hung up, as a modem would; a
                    // pipe or file that ends simply has no more keys.
                    if (console.inputIsTerminal || console.bridged) SignalsNoteHangup();
                    EndInput();
                }
            }
        }
    }
    if (!tookBytes) KeyDecoderTick(console.decoder, now, keys);
    console.keys.insert(console.keys.end(), keys.begin(), keys.end());
}

// Writes all of data to fd, waiting while the terminal is full; gives up
// when it is gone.
void WriteAllOut(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 100) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
        } else {
            return;
        }
    }
}

void Restore() {
    // The colours are reset for a screen only: a file or a pipe that takes
    // the console's output gets no terminal sequence it has no use for.
    if (console.enabled && console.outputIsTerminal) console.output += kColourReset;
    LocalFlush();
    NowWriterClose(console.nowWriter);
    if (console.rawSet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
        SignalsForgetTerminal(STDIN_FILENO);
        console.rawSet = false;
    }
}

}  // namespace

void LocalConsoleInit(bool enabled) {
    SignalsInstall();
    if (console.initialised) return;
    console.initialised = true;
    console.enabled = enabled;
    if (!enabled) {
        // Nothing of the program may reach standard output when it is not
        // a screen: its reports go to standard error.
        SetReportToStandardError(true);
        return;
    }
    console.utf8 = LocaleIsUtf8();
    if (fcntl(STDIN_FILENO, F_GETFD) != -1) console.inputFd = STDIN_FILENO;
    console.inputIsTerminal = console.inputFd >= 0 && isatty(STDIN_FILENO);
    if (console.inputIsTerminal && RawModeEnterKept(STDIN_FILENO, RawFor::Console, console.saved))
        console.rawSet = true;
    console.outputIsTerminal = isatty(STDOUT_FILENO);
    if (console.outputIsTerminal) SignalsResetColourAtEnd(STDOUT_FILENO);
    AddCleanupHook(Restore);
}

void LocalConsoleInitBridged() {
    LocalConsoleInit(true);
    console.bridged = true;
    console.utf8 = false;
}

void LocalConsoleRestore() { Restore(); }

void LocalWrite(std::string_view cp437Bytes) {
    if (!console.enabled) return;
    if (console.utf8)
        Cp437ToUtf8(console.converter, cp437Bytes, console.output);
    else
        console.output.append(cp437Bytes);
    if (!cp437Bytes.empty()) SetReportMidLine(cp437Bytes.back() != '\n');
    if (console.output.size() >= kFlushAt) LocalFlush();
}

void LocalFlush() {
    if (console.output.empty()) return;
    WriteAllOut(STDOUT_FILENO, console.output);
    console.output.clear();
}

bool LocalWriteNow(std::string_view cp437Bytes) {
    if (!console.enabled) return false;
    if (!console.nowWriterTried) {
        console.nowWriter = NowWriterFor(STDOUT_FILENO);
        console.nowWriterTried = true;
    }
    std::string out;
    if (console.utf8) {
        Cp437Converter fresh;
        Cp437ToUtf8(fresh, cp437Bytes, out);
    } else {
        out.assign(cp437Bytes);
    }
    // Everything before the buffer went out whole at the last flush: the
    // console stands between two sequences.
    const std::size_t n = WriteNow(console.nowWriter, out);
    if (n > 0 && n < out.size()) console.output.insert(0, out.substr(n));
    return n > 0;
}

bool LocalKeyWaiting() {
    if (!console.enabled) return false;
    if (console.keys.empty()) PumpInput();
    return !console.keys.empty();
}

int LocalReadKey() {
    if (console.keys.empty()) return -1;
    int c = console.keys.front();
    console.keys.pop_front();
    return c;
}

bool LocalOutputIsTerminal() { return console.enabled && console.outputIsTerminal; }

void LocalScreenSize(int& columns, int& rows) {
    columns = 80;
    rows = 25;
    winsize ws{};
    if (console.enabled && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        ws.ws_row > 0) {
        columns = ws.ws_col;
        rows = ws.ws_row;
    }
}

int LocalInputFd() { return console.enabled ? console.inputFd : -1; }

bool LocalInputExhausted() {
    if (!console.enabled || !console.keys.empty()) return false;
    if (console.inputFd >= 0) PumpInput();
    return console.inputFd < 0 && console.keys.empty();
}

int LocalPendingTimeoutMs() {
    if (!console.enabled) return -1;
    if (!console.keys.empty()) return 0;
    return KeyDecoderTimeoutMs(console.decoder, MonotonicMs());
}

}  // namespace Platform
