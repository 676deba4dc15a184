// Start-up: from the exec of the door to the first "Command?" on the caller's
// line, on a Users.Bbs of 65,536 records whose only record the caller may see
// is the last one, so that finding the first permitted record passes over
// the whole file. The clock starts at the exec (bench/exec_stamp.c stamps
// it); a one-record file gives the door's fixed cost beside it, and the
// floor program (bench/start_floor.c) what loading a program and one write
// to the line cost by themselves. Peak resident memory is read at the
// prompt.
#include <algorithm>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"

namespace Measure {

namespace {

constexpr std::size_t kRecords = 65536;

struct Startup {
    std::vector<double> commandMs, promptMs;   // from the exec
    std::vector<double> forkedMs;              // from before the fork, harness and all
    long peakKiB = 0;
};

// The door, or with floor the floor program in its place, started through
// exec_stamp.
bool TimeStart(const Fixtures::BbsFolder& bbs, Startup& out, bool floor = false) {
    DoorRun run;
    Clock::time_point command, prompt, execed;
    std::string stamp = bbs.Path("exec.stamp");
    std::vector<std::string> wrapper = {KIVRA_EXEC_STAMP, stamp};
    if (floor) wrapper.push_back(KIVRA_FLOOR);
    if (!StartDoor(run, bbs, wrapper) || !WaitLine(run, "Command?", 20000, &command) ||
        !WaitLine(run, PromptTail(), 20000, &prompt) || !ReadExecStamp(stamp, execed))
        return false;
    out.commandMs.push_back(MsBetween(execed, command));
    out.promptMs.push_back(MsBetween(execed, prompt));
    out.forkedMs.push_back(MsBetween(run.spawned, command));
    ProcFigures proc;
    if (!floor && ReadProc(run.process.pid, proc))
        out.peakKiB = std::max(out.peakKiB, proc.peakRssKiB);
    SendLine(run, "q");
    E2e::PtyWaitExit(run.process, 10000);
    return true;
}

}  // namespace

std::vector<Row> StartupFigure(const Settings& settings) {
    // Caller security 100: every record but the last is above it.
    auto users = ManyUsers(kRecords, [](std::size_t i) -> std::uint16_t {
        return i + 1 == kRecords ? 10 : 65000;
    });
    Fixtures::ExitInfoFields caller{.firstWord = 1, .callerSecurity = 100};
    Fixtures::BbsFolder large({.users = users, .exitInfo = caller});
    users.resize(1);
    users[0].Security.Set(10);
    Fixtures::BbsFolder small({.users = users, .exitInfo = caller});

    Startup big, one, floor;
    // The first start reads the file into the page cache; it does not count.
    Startup warm;
    bool ok = TimeStart(large, warm);
    // Side by side: a slower moment of the machine slows all three.
    for (int i = 0; ok && i < settings.repeat; ++i)
        ok = TimeStart(large, big) && TimeStart(small, one) &&
             TimeStart(small, floor, true);
    if (!ok) return {{"start-up", "the door did not reach Command?", "", false}};
    double bigMs = Median(big.commandMs);
    std::string runs = " (median of " + std::to_string(settings.repeat) + ")";
    long peakKiB = std::max(big.peakKiB, one.peakKiB);
    return {
        {"start-up, exec to Command?, 65,536 records, last one permitted" + runs,
         Fixed(bigMs, 2) + " ms", "< 10 ms", bigMs < 10.0},
        {"start-up, exec to the prompt after the values, same file",
         Fixed(Median(big.promptMs), 2) + " ms", "", true},
        {"start-up, exec to Command?, 1 record", Fixed(Median(one.commandMs), 2) + " ms", "", true},
        {"start-up, exec to Command?, floor (a C program that only writes it)",
         Fixed(Median(floor.commandMs), 2) + " ms", "", true},
        {"start-up, fork to Command?, 65,536 records, harness included (its floor)",
         Fixed(Median(big.forkedMs), 2) + " ms (" + Fixed(Median(floor.forkedMs), 2) + " ms)", "",
         true},
        {"peak resident memory at the prompt (VmHWM)", std::to_string(peakKiB) + " KiB",
         "< 4096 KiB", peakKiB < 4096},
    };
}

}  // namespace Measure
