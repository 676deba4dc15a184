// The scans over a large Users.Bbs, each timed against the physical limit of
// its work, measured inside this process in the same run: "%" with a list
// that matches no user (one full pass) against one warm read of the file,
// and "R" with a list that matches every user and five report columns
// against the same report written by the least a program can do
// (bench/report_floor.c: 64 KiB reads, the lines put together in place,
// 64 KiB writes to a new file renamed over the old report), whose bytes
// must be the door's (cmp). A yardstick of its own process (cat) would time
// mostly the start of a process. The command's own cost besides its pass
// (the key, the write-back before it, the message, the trip through the
// pseudo-terminal) is the same "%" on a file of one record, timed in the
// same rounds; the pass alone is the difference.
//
// What runs just before a piece of work moves its time: a read right after
// the door's pass finds the file's pages in the CPU's caches, and so does
// the door's pass right after a read; the yardstick that goes second looks
// cheaper. So every timed piece, the door's or a yardstick, starts right
// after the same untimed read of the file (warm cache for both), and within
// a round the door and its yardstick take turns at going first.
//
// Writing the report's bytes once, and writing and renaming them over an
// old report of their size, are given beside it: the report costs one read,
// the writing and the rename at the least. Each figure is given as
// wall-clock time and as CPU time (the door's from /proc/PID/schedstat, the
// yardsticks' of the measuring thread, system time included, taken around
// the work alone): on a shared machine the wall clock moves with the load,
// and the targets are judged on CPU time. A virtual machine's CPUs also run
// at speeds of their own, so the doors and the yardsticks share one CPU
// (ScanFigures), and each target is judged on the median of the multiples
// taken within each round, next to the multiple of the medians.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"
#include "bench/report_floor.h"

extern char** environ;

namespace Measure {

namespace {

constexpr std::size_t kRecords = 65536;
constexpr int kScanTimeoutMs = 120000;
// The caller of the fixtures' ExitInfo.Bbs, and the record the door's
// pass starts after (the first permitted, where it starts).
constexpr unsigned kCallerSecurity = 65535;
constexpr long kStartRecord = 0;

// The yardsticks move 64 KiB a call, as the door's scan and report do.
constexpr std::size_t kPiece = 65536;

// A time in wall-clock and in CPU milliseconds.
struct Took {
    double wallMs = 0, cpuMs = 0;
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double DoorCpuMs(const DoorRun& run) {
    ProcFigures f;
    ReadProc(run.process.pid, f);
    return f.cpuNs / 1e6;
}

// Times work in this thread, both clocks around it alone.
template <typename Work>
Took Timed(Work work) {
    const double cpu = ThreadCpuMs();
    const auto from = Clock::now();
    work();
    const auto to = Clock::now();
    const double cpuTo = ThreadCpuMs();
    return {MsBetween(from, to), cpuTo - cpu};
}

// The file read once, start to end, into one reused buffer: open, the
// reads, close.
void ReadOnce(const std::string& path) {
    static const auto buffer = std::make_unique<char[]>(kPiece);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && read(fd, buffer.get(), kPiece) > 0) {
    }
    if (fd >= 0) close(fd);
}

// The bytes written to a new file in pieces of kPiece: create, the writes,
// close (the door's report is a new file renamed into place, not synced
// either).
void WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + at, std::min(kPiece, bytes.size() - at));
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
    close(fd);
}

// The bytes written once to a new file beside the report; the file is
// removed after the time (freeing its pages costs about as much again).
Took WriteOnce(const std::string& path, const std::string& bytes) {
    const Took took = Timed([&] { WriteNewFile(path, bytes); });
    unlink(path.c_str());
    return took;
}

// The same bytes written to a new file that is then renamed over an old one
// of the same size, as the door puts its report in place. The old one was
// put in place the same way, as the last report was (a rename over a file
// starts the new file's write-out on ext4, and what the old one holds on
// disk is freed by the next), so it stays for the next time. The rename
// alone goes to *renamed.
Took ReplaceOnce(const std::string& path, const std::string& bytes, Took* renamed) {
    const std::string old = path + ".old";
    if (access(old.c_str(), F_OK) != 0)
        for (int i = 0; i < 2; ++i) {  // the second rename is one over a file
            WriteNewFile(path, bytes);
            rename(path.c_str(), old.c_str());
        }
    return Timed([&] {
        WriteNewFile(path, bytes);
        *renamed = Timed([&] {
            if (rename(path.c_str(), old.c_str()) != 0) unlink(path.c_str());
        });
    });
}

// Whether cmp finds the two files the same.
bool SameBytes(const std::string& a, const std::string& b) {
    const char* argv[] = {"cmp", "-s", a.c_str(), b.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cmp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers the item prompts of one list: each key after the prompt it
// belongs to.
bool Answer(DoorRun& run, const std::vector<std::pair<std::string, std::string>>& steps) {
    for (const auto& [prompt, keys] : steps)
        if (!WaitLine(run, prompt, 10000) || !SendLine(run, keys)) return false;
    return true;
}

std::string Ratio(double ms, double yardstickMs) { return Fixed(ms / yardstickMs, 2) + "x"; }

// "$" with a name that begins like every user's and is contained in none,
// so every record is read and tested whole; gives its time, or -1.
double SetSearchMs(DoorRun& run) {
    if (!SendLine(run, "$") ||
        !Answer(run, {{"SearchItem  1: ", "N"}, {"StringValue: ", "USER X\r"}}) ||
        !WaitLine(run, "SearchItem  2: ", 10000))
        return -1;
    // The clock starts before the key: the door shares this CPU, and may
    // run its whole pass before this thread would read the clock after it.
    Clock::time_point sent = Clock::now(), done;
    if (!SendLine(run, "Q") || !WaitLine(run, "No matching user found.", kScanTimeoutMs, &done))
        return -1;
    const double ms = MsBetween(sent, done);
    WaitLine(run, PromptTail(), 10000);
    WaitQuiet(run, 100);
    return ms;
}

// "%": the same list again; the wall clock to the message, the door's CPU
// to its prompt; a wall time of -1 when it did not end.
Took FindNext(DoorRun& run) {
    const double cpu = DoorCpuMs(run);
    Clock::time_point sent = Clock::now(), done;
    if (!SendLine(run, "%") || !WaitLine(run, "No matching user found.", kScanTimeoutMs, &done))
        return {-1, 0};
    const double ms = MsBetween(sent, done);
    WaitLine(run, PromptTail(), 10000);
    WaitQuiet(run, 50);
    return {ms, DoorCpuMs(run) - cpu};
}

// "R" with Security below 9999 (every user) and five columns, the items
// typed before the time; from the "Q" that ends the columns, the wall
// clock to the message and the door's CPU to its prompt; a wall time of -1
// when it did not end. report_floor.c writes the same report.
Took DoorReport(DoorRun& run, const std::function<void()>& justBefore) {
    if (!SendLine(run, "R") || !Answer(run, {{"SearchItem  1: ", "S"},
                                             {"SearchValue: ", "9999\r"},
                                             {">, = or < ", "<"},
                                             {"SearchItem  2: ", "Q"},
                                             {"ReportItem  1: ", "S"},
                                             {"ReportItem  2: ", "A"},
                                             {"ReportItem  3: ", "L"},
                                             {"ReportItem  4: ", "*"},
                                             {"ReportItem  5: ", "3"},
                                             {"ReportItem  6: ", ""}}))
        return {-1, 0};
    justBefore();
    const double cpu = DoorCpuMs(run);
    Clock::time_point sent = Clock::now(), done;
    if (!SendLine(run, "Q") ||
        !WaitLine(run, " users written to REPORT.TXT.", kScanTimeoutMs, &done))
        return {-1, 0};
    const double ms = MsBetween(sent, done);
    WaitLine(run, PromptTail(), 10000);
    WaitQuiet(run, 50);
    return {ms, DoorCpuMs(run) - cpu};
}

struct Medians {
    std::vector<double> wall, cpu;
    void Add(const Took& t) {
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    }
    Took Median() const { return {Measure::Median(wall), Measure::Median(cpu)}; }
};

std::string Both(const Took& t) {
    return Fixed(t.wallMs, 2) + " ms (CPU " + Fixed(t.cpuMs, 2) + " ms)";
}

// "a x yardstick (CPU b x)".
std::string Ratios(const Took& t, const Took& yardstick, const std::string& what) {
    return Ratio(t.wallMs, yardstick.wallMs) + " " + what + " (CPU " +
           Ratio(t.cpuMs, yardstick.cpuMs) + ")";
}

// The lines of a report: all but the last end in CR LF, and four of them
// are the header. (The count on the screen is 16 bits wide and shows
// 65,536 as 0: the file tells.)
std::size_t UserLines(const std::string& report) {
    std::size_t ends = 0;
    for (std::size_t at = report.find("\r\n"); at != std::string::npos;
         at = report.find("\r\n", at + 2))
        ++ends;
    return ends >= 4 ? ends - 4 : 0;
}

// " (x yardstick first, y door first)": the rounds' medians by order.
std::string ByOrder(const std::vector<double> (&byOrder)[2]) {
    if (byOrder[0].empty() || byOrder[1].empty()) return "";
    return " (" + Fixed(Median(byOrder[0]), 2) + "x yardstick first, " +
           Fixed(Median(byOrder[1]), 2) + "x door first)";
}

std::vector<Row> ScansOnOneCpu(const Settings& settings) {
    auto users = ManyUsers(kRecords,
                           [](std::size_t i) { return static_cast<std::uint16_t>(10 + i % 1000); });
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = Fixtures::ExitInfoFields{}});
    users.clear();
    DoorRun run;
    if (!StartDoor(run, bbs) || !WaitLine(run, PromptTail(), 10000))
        return {{"scans", "door did not start", "", false}};
    WaitQuiet(run, 200);
    const std::string path = bbs.UsersPath(), once = bbs.Path("written-once"),
                      doorReport = bbs.Path("Report.txt"), floorReport = bbs.Path("floor-report");
    // The file in the page cache and in the CPU's caches as far as they hold
    // it, the same for every timed piece.
    auto warm = [&] { ReadOnce(path); };
    warm();

    // The same door on a file of one record, for the command's own cost.
    Fixtures::BbsFolder one({.users = ManyUsers(1, [](std::size_t) { return std::uint16_t{10}; }),
                             .exitInfo = Fixtures::ExitInfoFields{}});
    DoorRun small;
    if (!StartDoor(small, one) || !WaitLine(small, PromptTail(), 10000))
        return {{"scans", "door did not start", "", false}};
    WaitQuiet(small, 200);

    // "$" sets the list "%" repeats.
    const double firstScanMs = SetSearchMs(run);
    if (firstScanMs < 0 || SetSearchMs(small) < 0)
        return {{"scans", "\"$\" gave no item prompt or did not end", "", false}};
    // One report of each before the rounds, so that every report timed
    // replaces an old one of its size.
    if (DoorReport(run, [] {}).wallMs < 0) return {{"scans", "\"R\" did not end", "", false}};
    const long floorLines =
        FloorReport(path.c_str(), floorReport.c_str(), kStartRecord, kCallerSecurity);

    Medians reads, writes, replaces, renames, scan, command, reports, floors;
    // Each round's own multiples, of CPU time: a round's door runs and its
    // yardsticks are close in time, so a machine whose speed drifts
    // between rounds moves both.
    std::vector<double> passOverRead, reportOverFloor, reportOverWrite, reportOverLeast;
    // The same multiples by which went first: the door's run or its yardstick.
    std::vector<double> passByOrder[2], reportByOrder[2];
    for (int i = 0; i < settings.repeat; ++i) {
        const bool doorFirst = i % 2 == 1;
        auto readYardstick = [&] {
            warm();
            reads.Add(Timed([&] { ReadOnce(path); }));
        };
        if (!doorFirst) readYardstick();
        warm();
        const Took big = FindNext(run), fixed = FindNext(small);
        if (big.wallMs < 0 || fixed.wallMs < 0) return {{"scans", "\"%\" did not end", "", false}};
        scan.Add(big);
        command.Add(fixed);
        if (doorFirst) readYardstick();
        passOverRead.push_back((big.cpuMs - fixed.cpuMs) / reads.cpu.back());
        passByOrder[doorFirst].push_back(passOverRead.back());

        auto floorYardstick = [&] {
            warm();
            floors.Add(Timed([&] {
                FloorReport(path.c_str(), floorReport.c_str(), kStartRecord, kCallerSecurity);
            }));
        };
        if (!doorFirst) floorYardstick();
        const Took report = DoorReport(run, warm);
        if (report.wallMs < 0) return {{"scans", "\"R\" did not end", "", false}};
        reports.Add(report);
        if (doorFirst) floorYardstick();
        reportOverFloor.push_back(report.cpuMs / floors.cpu.back());
        reportByOrder[doorFirst].push_back(reportOverFloor.back());

        const std::string bytes = Fixtures::ReadFileBytes(doorReport);
        warm();
        writes.Add(WriteOnce(once, bytes));
        warm();
        Took renamed;
        replaces.Add(ReplaceOnce(once, bytes, &renamed));
        renames.Add(renamed);
        reportOverWrite.push_back(report.cpuMs / writes.cpu.back());
        reportOverLeast.push_back(report.cpuMs /
                                  (reads.cpu.back() + writes.cpu.back() + renames.cpu.back()));
    }
    ProcFigures proc;
    ReadProc(run.process.pid, proc);
    SendLine(run, "q");
    E2e::PtyWaitExit(run.process, 10000);
    SendLine(small, "q");
    E2e::PtyWaitExit(small.process, 10000);

    const std::string reportBytes = Fixtures::ReadFileBytes(doorReport);
    const std::size_t written = UserLines(reportBytes);
    const bool same = SameBytes(doorReport, floorReport);
    const Took read = reads.Median(), write = writes.Median(), replace = replaces.Median(),
               renamed = renames.Median(), pass = scan.Median(), fixed = command.Median(),
               reported = reports.Median(), floor = floors.Median();
    const Took alone{pass.wallMs - fixed.wallMs, pass.cpuMs - fixed.cpuMs};
    std::string runs = " (median of " + std::to_string(settings.repeat) + ")";
    const struct {
        double pass, report, write, least;
    } paired{Measure::Median(passOverRead), Measure::Median(reportOverFloor),
             Measure::Median(reportOverWrite), Measure::Median(reportOverLeast)};
    return {
        {"Users.Bbs read once, warm, in one process, 65,536 records" + runs, Both(read), "", true},
        {"Report.txt's " + std::to_string(reportBytes.size()) +
             " bytes written once to a new file in one process" + runs,
         Both(write), "", true},
        {"the same bytes written and renamed over an old report of their size" + runs,
         Both(replace), "", true},
        {"the rename alone" + runs, Both(renamed), "", true},
        {"\"%\" matching nothing, the whole command" + runs,
         Both(pass) + " = " + Ratios(pass, read, "one read"), "", true},
        {"the same \"%\" on a file of one record: the command's own cost" + runs, Both(fixed), "",
         true},
        {"\"%\", the pass alone (the difference)",
         Both(alone) + " = " + Ratios(alone, read, "one read") + "; by round, CPU " +
             Fixed(paired.pass, 2) + "x" + ByOrder(passByOrder),
         "CPU <= 3x one warm read, by round", paired.pass <= 3},
        {"\"$\" the same list, first scan (one run)",
         Fixed(firstScanMs, 2) + " ms = " + Ratio(firstScanMs, read.wallMs) + " one read", "",
         true},
        {"the same report by bench/report_floor.c, " + std::to_string(floorLines) + " lines" + runs,
         Both(floor) + (same ? "; the same bytes as Report.txt (cmp)"
                             : "; **not** the bytes of Report.txt (cmp)"),
         "the same bytes", same && floorLines == static_cast<long>(kRecords)},
        {"\"R\" matching all, 5 columns, " + std::to_string(written) + " lines" + runs,
         Both(reported) + " = " + Ratios(reported, floor, "the C report") + ", " +
             Ratios(reported, write, "writing its bytes") + "; by round, CPU " +
             Fixed(paired.report, 2) + "x the C report" + ByOrder(reportByOrder) + ", " +
             Fixed(paired.write, 2) + "x writing its bytes, " + Fixed(paired.least, 2) +
             "x one read, the writing and the rename; Report.txt digest " + Digest(reportBytes),
         "CPU <= 1.3x the C report, by round", paired.report <= 1.3 && written == kRecords},
        {"peak resident memory after the scans (VmHWM)", std::to_string(proc.peakRssKiB) + " KiB",
         "< 4096 KiB", proc.peakRssKiB < 4096},
    };
}

}  // namespace

// The doors and the yardsticks all run on the CPU this one runs on now: a
// virtual machine's CPUs run at speeds of their own from moment to moment,
// and a door on one measured against a yardstick on another gave multiples
// from 2x to 5.5x for the same door; on one CPU three runs agree within a
// tenth. The doors inherit the setting; it is put back afterwards.
std::vector<Row> ScanFigures(const Settings& settings) {
    cpu_set_t before, one;
    const bool pinned = sched_getaffinity(0, sizeof before, &before) == 0 && sched_getcpu() >= 0;
    if (pinned) {
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    std::vector<Row> rows = ScansOnOneCpu(settings);
    if (pinned) sched_setaffinity(0, sizeof before, &before);
    return rows;
}

}  // namespace Measure
