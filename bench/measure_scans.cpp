// The scans over a large Users.Bbs, each timed against a sequential read of
// the same file by cat in the same run: "%" with a list that matches no
// user (one full pass), and "R" with a list that matches every user and
// five report columns. The runs alternate with the reads, so a machine that
// slows down meanwhile slows both, and the medians are compared.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"

namespace Measure {

namespace {

constexpr std::size_t kRecords = 65536;
constexpr int kScanTimeoutMs = 120000;

// cat Users.Bbs > /dev/null, as a process of its own.
double CatMs(const std::string& path) {
    auto from = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return MsBetween(from, Clock::now());
}

// Answers the item prompts of one list: each key after the prompt it
// belongs to.
bool Answer(DoorRun& run, const std::vector<std::pair<std::string, std::string>>& steps) {
    for (const auto& [prompt, keys] : steps)
        if (!WaitLine(run, prompt, 10000) || !SendLine(run, keys)) return false;
    return true;
}

std::string Ratio(double ms, double catMs) { return Fixed(ms / catMs, 2) + "x"; }

}  // namespace

std::vector<Row> ScanFigures(const Settings& settings) {
    auto users = ManyUsers(kRecords, [](std::size_t i) {
        return static_cast<std::uint16_t>(10 + i % 1000);
    });
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = Fixtures::ExitInfoFields{}});
    users.clear();
    DoorRun run;
    if (!StartDoor(run, bbs) || !WaitLine(run, PromptTail(), 10000))
        return {{"scans", "door did not start", "", false}};
    WaitQuiet(run, 200);
    CatMs(bbs.UsersPath());   // the file in the page cache for everyone

    // "$" sets the list "%" repeats: a name that begins like every user's
    // and is contained in none, so every record is read and tested whole.
    Clock::time_point sent = Clock::now(), done;
    if (!SendLine(run, "$") ||
        !Answer(run, {{"SearchItem  1: ", "N"}, {"StringValue: ", "USER X\r"},
                      {"SearchItem  2: ", "Q"}}))
        return {{"scans", "no search in this door (\"$\" gave no item prompt)", "", false}};
    sent = Clock::now();
    if (!WaitLine(run, "No matching user found.", kScanTimeoutMs, &done))
        return {{"scans", "\"$\" did not end", "", false}};
    double firstScanMs = MsBetween(sent, done);
    WaitLine(run, PromptTail(), 10000);
    WaitQuiet(run, 100);

    std::vector<double> cat, scan, report;
    unsigned long written = 0;
    std::string reportDigest;
    for (int i = 0; i < settings.repeat; ++i) {
        cat.push_back(CatMs(bbs.UsersPath()));
        sent = Clock::now();
        if (!SendLine(run, "%") || !WaitLine(run, "No matching user found.", kScanTimeoutMs, &done))
            return {{"scans", "\"%\" did not end", "", false}};
        scan.push_back(MsBetween(sent, done));
        WaitLine(run, PromptTail(), 10000);
        WaitQuiet(run, 50);

        cat.push_back(CatMs(bbs.UsersPath()));
        // Security below 9999 holds for every user; five columns.
        if (!SendLine(run, "R") ||
            !Answer(run, {{"SearchItem  1: ", "S"}, {"SearchValue: ", "9999\r"},
                          {">, = or < ", "<"}, {"SearchItem  2: ", "Q"},
                          {"ReportItem  1: ", "S"}, {"ReportItem  2: ", "A"},
                          {"ReportItem  3: ", "L"}, {"ReportItem  4: ", "*"},
                          {"ReportItem  5: ", "3"}, {"ReportItem  6: ", ""}}))
            return {{"scans", "\"R\" gave no item prompts", "", false}};
        sent = Clock::now();
        if (!SendLine(run, "Q") || !WaitLine(run, " users written to REPORT.TXT.", kScanTimeoutMs, &done))
            return {{"scans", "\"R\" did not end", "", false}};
        report.push_back(MsBetween(sent, done));
        // The count just before the message.
        // The count on the screen is 16 bits wide (65,536 shows as 0): the
        // lines of the file tell. All but the last end in CR LF, and four
        // of them are the header.
        std::string report = Fixtures::ReadFileBytes(bbs.Path("Report.txt"));
        std::size_t ends = 0;
        for (std::size_t at = report.find("\r\n"); at != std::string::npos;
             at = report.find("\r\n", at + 2))
            ++ends;
        written = ends >= 4 ? ends - 4 : 0;
        reportDigest = Digest(report);
        WaitLine(run, PromptTail(), 10000);
        WaitQuiet(run, 50);
    }
    ProcFigures proc;
    ReadProc(run.process.pid, proc);
    SendLine(run, "q");
    E2e::PtyWaitExit(run.process, 10000);

    double catMs = Median(cat), scanMs = Median(scan), reportMs = Median(report);
    std::string runs = " (median of " + std::to_string(settings.repeat) + ")";
    return {
        {"cat Users.Bbs > /dev/null, 65,536 records" + runs, Fixed(catMs, 2) + " ms", "", true},
        {"\"%\" matching nothing, one full pass" + runs,
         Fixed(scanMs, 2) + " ms = " + Ratio(scanMs, catMs) + " cat", "< 5x cat",
         scanMs < 5 * catMs},
        {"\"$\" the same list, first scan (one run)",
         Fixed(firstScanMs, 2) + " ms = " + Ratio(firstScanMs, catMs) + " cat", "", true},
        {"\"R\" matching all, 5 columns, " + std::to_string(written) + " lines" + runs,
         Fixed(reportMs, 2) + " ms = " + Ratio(reportMs, catMs) + " cat; Report.txt digest " +
             reportDigest, "< 10x cat",
         reportMs < 10 * catMs && written == kRecords},
        {"peak resident memory after the scans (VmHWM)",
         std::to_string(proc.peakRssKiB) + " KiB", "< 4096 KiB", proc.peakRssKiB < 4096},
    };
}

}  // namespace Measure
