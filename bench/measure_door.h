// The real door watched from outside, for the whole-process figures: started
// as a BBS starts it on two pseudo-terminals (the console and the caller's
// line), fed keys on the line, and timed by the arrival of its bytes. The
// clock stops when the bytes are read back from the line's master, so every
// time includes the trip through the pseudo-terminal a caller's bytes take.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/pty_process.h"

namespace Measure {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to);

// The door on its two pseudo-terminals. lineMark is where the next wait
// starts looking in what the line received.
struct DoorRun {
    E2e::PtyProcess process;
    std::size_t lineMark = 0;
    Clock::time_point spawned{};   // before the harness made its terminals and forked
};

// The moment bench/exec_stamp wrote to path, just before its exec.
bool ReadExecStamp(const std::string& path, Clock::time_point& at);

// The door measured: the one built beside this program, or the one named
// by KIVRA_MEASURE_DOOR (an older build, for figures before and after).
std::string DoorProgram();

// A remote caller on port 1, working directory and RA the BBS folder. With
// a wrapper (strace and its arguments) the door runs under it.
bool StartDoor(DoorRun& run, const Fixtures::BbsFolder& bbs,
               const std::vector<std::string>& wrapper = {});

// Waits until text arrives on the line after lineMark; the mark moves past
// it. The time it was read back is put in at. False on timeout or when the
// door ended.
bool WaitLine(DoorRun& run, std::string_view text, int timeoutMs,
              Clock::time_point* at = nullptr);

// Collects output until nothing has arrived for quietMs.
void WaitQuiet(DoorRun& run, int quietMs);

bool SendLine(DoorRun& run, std::string_view bytes);

// What the prompt ends with once the door waits for a command key: the
// answer area blanked, the cursor back at its start.
const std::string& PromptTail();

// The door's own account of itself, from /proc.
struct ProcFigures {
    double cpuMs = 0;            // utime + stime, in clock ticks
    double cpuNs = 0;            // from schedstat (0 when not readable)
    long voluntarySwitches = 0;  // times it slept
    long peakRssKiB = 0;         // VmHWM
    long rssKiB = 0;             // VmRSS
};
bool ReadProc(pid_t pid, ProcFigures& figures);

// Users.Bbs of count records, user i named "User nnnnn", security given by
// securityOf(i), a few fields varied so that no two records are alike.
std::vector<UserRecord> ManyUsers(std::size_t count, std::uint16_t (*securityOf)(std::size_t));

// A short digest of bytes (FNV-1a, 32 bits, in hex), to show that two
// builds sent or wrote the very same bytes.
std::string Digest(std::string_view bytes);

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double p);   // p in 0..100

}  // namespace Measure
