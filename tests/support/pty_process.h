// A program under test on pseudo-terminals: one as its local console
// (standard input, output and error, and its controlling terminal), and
// optionally a second as the caller's line, named to it by KIVRA_PORT. The
// test holds both masters: it types on either side, collects every byte each
// side received, sends signals, hangs the line up, and reads the console's
// terminal settings after the run to prove they were restored.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace E2e {

enum class Side { Local, Line };
const char* SideName(Side side);

// What the local console's standard input is. Output always goes to the
// console's pseudo-terminal, so that what the program shows can be read.
enum class LocalInput { Terminal, DevNull };

struct SpawnOptions {
    std::string program;
    std::vector<std::string> args{};             // argv[1..]
    std::string workDir{};                       // empty: the test's own
    // Added to a small clean environment (PATH, HOME, TERM, LANG, LC_ALL);
    // a pair with an empty value removes the variable.
    std::vector<std::pair<std::string, std::string>> env{};
    bool utf8 = true;                            // LANG/LC_ALL C.UTF-8, else C
    bool callerLine = false;                     // a second pty; KIVRA_PORT names its slave
    LocalInput localInput = LocalInput::Terminal;
    int columns = 80;
    int rows = 25;
    // A file-size limit (RLIMIT_FSIZE) in bytes for the program: its writes
    // past that offset fail as on a full disk. 0: none.
    unsigned long fileSizeLimit = 0;
    // The program's umask; -1 leaves the test's own.
    int umask = -1;
    // Descriptors of the test the program inherits under the same numbers
    // (a caller's socket, as a BBS hands it over); every other is closed.
    std::vector<int> inheritFds{};
};

struct PtyProcess {
    pid_t pid = -1;
    int localMaster = -1;
    int localSlave = -1;         // kept open: the settings stay readable after the run
    int lineMaster = -1;         // -1 without a line, or after Hangup
    int lineSlave = -1;          // kept open so the line's bytes survive the program's exit
    std::string lineSlavePath;   // what KIVRA_PORT says
    // False while the caller's terminal reads nothing: what the program
    // sends him stays in the line, which fills.
    bool lineReading = true;

    // Every byte each side received, in order, since the start.
    std::string localBytes;
    std::string lineBytes;

    // Both taken before the program starts, so that a program quick to
    // change them cannot make its own settings the reference.
    termios localSettingsBefore{};
    termios lineSettingsBefore{};
    bool exited = false;
    int exitCode = -1;           // the exit status, or 128 + n after signal n
    int termSignal = 0;          // the signal that ended it, 0 when it exited

    PtyProcess() = default;
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;
    ~PtyProcess();               // kills a program still running, closes all
};

// Starts the program. False (with the reason in error) when it could not be
// started at all; a program that starts and fails is the test's business.
bool PtySpawn(PtyProcess& process, const SpawnOptions& options, std::string& error);

// In a child between fork and exec: every signal at its default and none
// blocked, as a BBS starts a program, whatever the shell that started the
// tests ignores (nohup, a background job); an ignored disposition survives
// exec.
void ResetChildSignals();

// Sends bytes as typed on that side (the caller's line: as sent by the
// caller's terminal).
bool PtySend(PtyProcess& process, Side side, std::string_view bytes);

// Collects what has arrived on both sides, waiting at most timeoutMs for the
// first byte; notices the program's end. Gives true when anything changed.
bool PtyPump(PtyProcess& process, int timeoutMs);

// Waits for the program to end, collecting output meanwhile. False on timeout.
bool PtyWaitExit(PtyProcess& process, int timeoutMs);

void PtySignal(PtyProcess& process, int signal);

// Closes the test's end of the caller's line: a lost carrier.
void PtyHangupLine(PtyProcess& process);

// The console's settings now (after the run: as the program left them).
bool PtyLocalSettings(const PtyProcess& process, termios& settings);
// The line's settings now, as the program set them (or left them alone).
bool PtyLineSettings(const PtyProcess& process, termios& settings);

// Empty when the two settings agree on every flag and control character;
// otherwise which of them differ.
std::string TermiosDifference(const termios& before, const termios& after);

// Bytes with controls and high bytes written as C escapes, for messages.
std::string EscapeBytes(std::string_view bytes);

}  // namespace E2e
