// Driving the real door for the whole-process figures: the pseudo-terminal
// harness of the end-to-end tests, with the clock read as bytes come back.
#include "bench/measure_door.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Measure {

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string DoorProgram() {
    const char* other = std::getenv("KIVRA_MEASURE_DOOR");
    // A variable that is set but empty counts as unset.
    return other && *other ? other : KIVRA_EXE;
}

bool StartDoor(DoorRun& run, const Fixtures::BbsFolder& bbs,
               const std::vector<std::string>& wrapper) {
    E2e::SpawnOptions spawn;
    if (wrapper.empty()) {
        spawn.program = DoorProgram();
    } else {
        spawn.program = wrapper.front();
        spawn.args.assign(wrapper.begin() + 1, wrapper.end());
        // The door's path follows the wrapper's own arguments and the door's argument comes last:
        // {"strace", "-c"} runs as strace -c DOOR 1.
        spawn.args.push_back(DoorProgram());
    }
    spawn.args.push_back("1");
    spawn.workDir = bbs.Dir();
    spawn.env = {{"RA", bbs.Dir()}};
    spawn.callerLine = true;
    std::string error;
    run.spawned = Clock::now();
    if (!E2e::PtySpawn(run.process, spawn, error)) {
        std::fprintf(stderr, "kivra_measure: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool ReadExecStamp(const std::string& path, Clock::time_point& at) {
    std::ifstream in(path);
    long long ns = 0;
    if (!(in >> ns)) return false;
    // steady_clock is the monotonic clock the stamp was read from.
    at = Clock::time_point(std::chrono::nanoseconds(ns));
    return true;
}

bool WaitLine(DoorRun& run, std::string_view text, int timeoutMs, Clock::time_point* at) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The search covers bytes collected before this call too, and it comes before the exit
        // check, so text sent by a door that has since ended is still found.
        std::size_t found = run.process.lineBytes.find(text, run.lineMark);
        if (found != std::string::npos) {
            if (at) *at = Clock::now();
            run.lineMark = found + text.size();
            return true;
        }
        if (run.process.exited) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so less than a whole millisecond left already counts as a
        // timeout.
        if (left.count() <= 0) return false;
        E2e::PtyPump(run.process, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

void WaitQuiet(DoorRun& run, int quietMs) {
    // The mark stays where it is, so a later WaitLine can still find text collected here.
    while (E2e::PtyPump(run.process, quietMs) && !run.process.exited) {
    }
}

bool SendLine(DoorRun& run, std::string_view bytes) {
    return E2e::PtySend(run.process, E2e::Side::Line, bytes);
}

const std::string& PromptTail() {
    static const std::string tail = std::string(42, ' ') + "\x1b[20;37f";
    return tail;
}

bool ReadProc(pid_t pid, ProcFigures& f) {
    std::string base = "/proc/" + std::to_string(pid) + "/";
    std::ifstream stat(base + "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields count from after its ")".
    std::size_t close = text.rfind(')');
    // The last ")" is the one searched for, since the name may itself contain one. An empty text,
    // as when the process is gone, ends here.
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> v;
    for (std::string s; fields >> s;) v.push_back(s);
    if (v.size() < 13) return false;
    // Fields 14 and 15 of the line (utime, stime) are 12 and 13 after ")".
    double ticks = std::stod(v[11]) + std::stod(v[12]);
    // With 100 ticks a second, 7 ticks give 70 ms, so this figure moves in steps of 10 ms; cpuNs
    // is the finer one.
    f.cpuMs = ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));

    std::ifstream sched(base + "schedstat");
    // Reading from a file that did not open leaves the variable untouched, so it is cleared first
    // in case the caller reuses f.
    f.cpuNs = 0;
    sched >> f.cpuNs;

    std::ifstream status(base + "status");
    for (std::string line; std::getline(status, line);) {
        auto value = [&](const char* key, long& into) {
            std::size_t n = std::char_traits<char>::length(key);
            // The key must start the line, which keeps "nonvoluntary_ctxt_switches:" from matching
            // the voluntary count. stol skips the blanks before the number and stops at the unit
            // after it.
            if (line.compare(0, n, key) == 0) into = std::stol(line.substr(n));
        };
        value("VmHWM:", f.peakRssKiB);
        value("VmRSS:", f.rssKiB);
        value("voluntary_ctxt_switches:", f.voluntarySwitches);
    }
    return true;
}

std::vector<UserRecord> ManyUsers(std::size_t count, std::uint16_t (*securityOf)(std::size_t)) {
    std::vector<UserRecord> users;
    users.reserve(count);
    char name[32], phone[16], date[16];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "User %05zu", i);
        std::snprintf(phone, sizeof phone, "555-%04zu", i % 10000);
        // Record 13 gets 02-14-93; the second number stops at 28.
        std::snprintf(date, sizeof date, "%02zu-%02zu-9%zu", 1 + i % 12, 1 + i % 28, i % 10);
        users.push_back(Fixtures::MakeUser({
            .name = name,
            .location = i % 2 ? "Helsinki" : "Tampere",
            .password = "SECRET",
            .businessPhone = phone,
            .homePhone = phone,
            .lastTime = "12:34",
            .lastDate = date,
            .attribute = static_cast<std::uint8_t>(i & 0xFF),
            .flags = {static_cast<std::uint8_t>(i), 0, 0, 0},
            .security = securityOf(i),
            .timesCalled = static_cast<std::uint16_t>(i % 5000),
            .uploads = static_cast<std::uint16_t>(i % 300),
            .screenLength = 24,
        }));
    }
    return users;
}

std::string Digest(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    // The unsigned char keeps bytes above 127 from being sign-extended, and the product wraps at
    // 32 bits. Empty input gives 811c9dc5.
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

// An even count gives the lower of the two middle values, not their mean: the second of four.
double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }

// The values are taken by copy, so sorting leaves the caller's order alone. No values give 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least p% of the values at or
    // below it.
    std::size_t rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
    // Adding just under 1 before the cast rounds up: the 95th percentile of 10 values is 9.5, so
    // rank 10. A p of 0 gives rank 0, raised here to the smallest value.
    if (rank < 1) rank = 1;
    if (rank > values.size()) rank = values.size();
    return values[rank - 1];
}

}  // namespace Measure
