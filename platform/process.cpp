// Ends of the program. The hooks restore the local terminal and flush the
// output still buffered for either side, whatever way the run ends; the
// end note then tells the journal.
#include "platform/process.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/files_append.h"

namespace Platform {

namespace {
constexpr int kMaxHooks = 8;
CleanupHook hooks[kMaxHooks];
int hookCount = 0;
int reportFd = STDOUT_FILENO;
bool reportMidLine = false;
std::string lastReport;
int callersLine[2] = {-1, -1};
EndNote endNote = nullptr;

bool TerminalAddsCr(int fd) {
    termios settings{};
    return isatty(fd) && tcgetattr(fd, &settings) == 0 && (settings.c_oflag & OPOST) &&
           (settings.c_oflag & ONLCR);
}

bool SameFile(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void WriteAllTo(int fd, const std::string& out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

bool IsCallersLine(int fd) {
    for (int lineFd : callersLine)
        if (lineFd >= 0 && SameFile(lineFd, fd)) return true;
    return false;
}

void RunHooks() {
    // Last registered first, so the console is restored after its output
    // has been flushed.
    while (hookCount > 0) hooks[--hookCount]();
}
}  // namespace

void AddCleanupHook(CleanupHook hook) {
    if (hookCount < kMaxHooks) hooks[hookCount++] = hook;
}

void SetReportToStandardError(bool toStderr) {
    reportFd = toStderr ? STDERR_FILENO : STDOUT_FILENO;
}

void SetReportCallersLine(int inputFd, int outputFd) {
    callersLine[0] = inputFd;
    callersLine[1] = outputFd;
}

void SetReportMidLine(bool midLine) { reportMidLine = midLine; }

void SetEndNote(EndNote note) { endNote = note; }

void ExitProgram(int code) {
    RunHooks();
    // A signal now would end the run after its end was written down, and
    // write an end of its own: held, it dies with the process.
    sigset_t ending;
    sigemptyset(&ending);
    for (const EndSignal& s : kEndSignals) sigaddset(&ending, s.signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    if (endNote) {
        const EndNote note = endNote;
        endNote = nullptr;
        note(code, lastReport);
    }
    std::_Exit(code);
}

const std::string& LastReport() { return lastReport; }
void ClearLastReport() { lastReport.clear(); }
void SetEndReport(std::string_view line) { lastReport.assign(line); }

void ReportLocal(std::string_view line) {
    lastReport.assign(line);
    // Flush whatever the door wrote before, so the report follows it.
    RunHooks();
    // Standard output that is the caller's line is no console: standard
    // error then, unless that is the caller's too.
    const int fd = IsCallersLine(reportFd) ? STDERR_FILENO : reportFd;
    if (IsCallersLine(fd)) return;
    // The console's settings are back by now: a terminal that turns LF
    // into CR LF itself is sent LF alone, so the line ends in one CR LF.
    const char* lineEnd = TerminalAddsCr(fd) ? "\n" : "\r\n";
    std::string out = fd == STDOUT_FILENO && reportMidLine ? lineEnd : "";
    out += line;
    out += lineEnd;
    WriteAllTo(fd, out);
}

void ReportOnStandardError(std::string_view line, std::initializer_list<int> lineFds) {
    for (int fd : lineFds)
        if (fd >= 0 && SameFile(fd, STDERR_FILENO)) return;
    // A terminal left raw by another program still starts the line anew; a
    // file or a pipe gets the line as a log takes it.
    std::string out(line);
    out += !isatty(STDERR_FILENO) || TerminalAddsCr(STDERR_FILENO) ? "\n" : "\r\n";
    WriteAllTo(STDERR_FILENO, out);
}

}  // namespace Platform
