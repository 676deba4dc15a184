// The two figures of a door that waits: what it costs to sit at "Command?",
// and how fast a key typed by the caller comes back as its echo.
#include <cstdio>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"

namespace Measure {

namespace {

// A small BBS: these figures are about waiting, not about the file.
std::vector<UserRecord> FewUsers() {
    return ManyUsers(100, [](std::size_t i) { return static_cast<std::uint16_t>(10 + i); });
}

bool StartAtPrompt(DoorRun& run, const Fixtures::BbsFolder& bbs) {
    if (!StartDoor(run, bbs)) return false;
    if (!WaitLine(run, "Command?", 10000) || !WaitLine(run, PromptTail(), 10000)) {
        std::fprintf(stderr, "kivra_measure: the door did not reach its prompt\n");
        return false;
    }
    WaitQuiet(run, 200);
    return true;
}

void Quit(DoorRun& run) {
    SendLine(run, "q");
    E2e::PtyWaitExit(run.process, 5000);
}

}  // namespace

std::vector<Row> IdleFigure(const Settings& settings) {
    Fixtures::BbsFolder bbs({.users = FewUsers(), .exitInfo = Fixtures::ExitInfoFields{}});
    DoorRun run;
    if (!StartAtPrompt(run, bbs)) return {{"idle at Command?", "door did not start", "", false}};
    ProcFigures before, after;
    ReadProc(run.process.pid, before);
    auto from = Clock::now();
    auto until = from + std::chrono::seconds(settings.idleSeconds);
    while (Clock::now() < until) E2e::PtyPump(run.process, 100);
    ReadProc(run.process.pid, after);
    double wallMs = MsBetween(from, Clock::now());
    Quit(run);

    double cpuMs = after.cpuMs - before.cpuMs;
    double cpuNsMs = (after.cpuNs - before.cpuNs) / 1e6;
    double share = 100.0 * cpuMs / wallMs;
    double wakes = static_cast<double>(after.voluntarySwitches - before.voluntarySwitches) /
                   (wallMs / 1000.0);
    return {
        {"idle: CPU over " + std::to_string(settings.idleSeconds) + " s at Command? (utime+stime)",
         Fixed(share, 3) + " % of one core (" + Fixed(cpuMs, 0) + " ms)", "< 1 %", share < 1.0},
        {"idle: CPU by schedstat (ns clock)", Fixed(100.0 * cpuNsMs / wallMs, 4) + " % (" +
         Fixed(cpuNsMs, 2) + " ms)", "", true},
        {"idle: wake-ups", Fixed(wakes, 1) + " per s", "", true},
    };
}

std::vector<Row> LatencyFigure(const Settings& settings) {
    Fixtures::BbsFolder bbs({.users = FewUsers(), .exitInfo = Fixtures::ExitInfoFields{}});
    DoorRun run;
    if (!StartAtPrompt(run, bbs)) return {{"key latency", "door did not start", "", false}};
    // "K" edits nothing and moves nowhere: the door echoes it and blanks the
    // answer area for the next key. The next key goes only once the door is
    // back at its prompt, so every key meets a waiting door.
    std::vector<double> ms;
    for (int i = 0; i < settings.keys; ++i) {
        Clock::time_point echoed;
        auto sent = Clock::now();
        if (!SendLine(run, "K") || !WaitLine(run, "K", 5000, &echoed) ||
            !WaitLine(run, PromptTail(), 5000))
            return {{"key latency", "echo lost after " + std::to_string(i) + " keys", "", false}};
        ms.push_back(MsBetween(sent, echoed));
    }
    Quit(run);
    double median = Median(ms), p99 = Percentile(ms, 99), worst = Percentile(ms, 100);
    std::string keys = std::to_string(settings.keys) + " keys";
    return {
        {"key latency, median (" + keys + ")", Fixed(median, 3) + " ms", "< 1 ms", median < 1.0},
        {"key latency, p99", Fixed(p99, 3) + " ms", "< 5 ms", p99 < 5.0},
        {"key latency, worst", Fixed(worst, 3) + " ms", "", true},
    };
}

}  // namespace Measure
