// What reaches the caller's line, in bytes and in write calls, for three
// pieces of a session: start-up to the first prompt, one ">", and 200 ">"
// typed ahead in one burst. The door runs under strace, which records every
// write with the descriptor's path and a wall-clock stamp; the pieces are
// told apart by stamps taken here while the door sat quiet between them.
// The bytes are counted twice: from strace's results, and as read back from
// the line, which must agree.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"

namespace Measure {

namespace {

constexpr int kBurst = 200;
constexpr int kQuietMs = 500;   // strace slows the door down

double WallNow() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Piece {
    long writes = 0;
    long bytes = 0;       // by strace
    long received = 0;    // read back from the line
    std::string digest;   // of the bytes read back
};

// One line of strace -f -y -ttt -s 0: PID STAMP write(FD<PATH>, ""..., N) = R
bool ParseWrite(const std::string& line, const std::string& linePath, double& stamp, long& bytes) {
    std::istringstream in(line);
    std::string pid, call;
    if (!(in >> pid >> stamp)) return false;
    std::getline(in, call);
    if (call.find(" write(") != 0) return false;
    if (call.find("<" + linePath + ">") == std::string::npos) return false;
    std::size_t eq = call.rfind(") = ");
    if (eq == std::string::npos) return false;
    bytes = std::atol(call.c_str() + eq + 4);
    return bytes > 0;
}

}  // namespace

std::vector<Row> WireFigure(const Settings&) {
    if (access("/usr/bin/strace", X_OK) != 0)
        return {{"wire", "strace not installed (bench/run installs it)", "", false}};
    auto users = ManyUsers(1000, [](std::size_t) -> std::uint16_t { return 10; });
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = Fixtures::ExitInfoFields{}});
    std::string trace = bbs.Path("strace.out");
    DoorRun run;
    if (!StartDoor(run, bbs, {"/usr/bin/strace", "-f", "-y", "-ttt", "-qq", "-s", "0",
                              "-e", "trace=write", "-o", trace}))
        return {{"wire", "door did not start under strace", "", false}};

    double marks[4];
    std::size_t received[4];
    marks[0] = WallNow();
    received[0] = 0;
    bool ok = WaitLine(run, PromptTail(), 20000);
    WaitQuiet(run, kQuietMs);
    marks[1] = WallNow();
    received[1] = run.process.lineBytes.size();
    ok = ok && SendLine(run, ">");
    WaitQuiet(run, kQuietMs);
    marks[2] = WallNow();
    received[2] = run.process.lineBytes.size();
    ok = ok && SendLine(run, std::string(kBurst, '>'));
    // The last user of the burst is shown whole, with its number.
    ok = ok && WaitLine(run, "\x1b[18;61f  " + std::to_string(1 + kBurst), 60000);
    WaitQuiet(run, kQuietMs);
    marks[3] = WallNow();
    received[3] = run.process.lineBytes.size();
    SendLine(run, "q");
    E2e::PtyWaitExit(run.process, 10000);
    if (!ok) return {{"wire", "the door did not answer under strace", "", false}};

    Piece pieces[3];
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        double stamp = 0;
        long bytes = 0;
        if (!ParseWrite(line, run.process.lineSlavePath, stamp, bytes)) continue;
        for (int i = 0; i < 3; ++i)
            if (stamp >= marks[i] && stamp < marks[i + 1]) {
                ++pieces[i].writes;
                pieces[i].bytes += bytes;
            }
    }
    for (int i = 0; i < 3; ++i) {
        pieces[i].received = static_cast<long>(received[i + 1] - received[i]);
        pieces[i].digest = Digest(std::string_view(run.process.lineBytes)
                                      .substr(received[i], received[i + 1] - received[i]));
    }

    auto text = [](const Piece& p) {
        std::string s = std::to_string(p.bytes) + " bytes in " + std::to_string(p.writes) + " writes";
        if (p.bytes != p.received) s += " (line read " + std::to_string(p.received) + " bytes)";
        return s + ", digest " + p.digest;
    };
    const Piece& one = pieces[1];
    const Piece& burst = pieces[2];
    double share = one.bytes > 0 ? 100.0 * static_cast<double>(burst.bytes) /
                                       (kBurst * static_cast<double>(one.bytes))
                                 : 0;
    return {
        {"wire: start-up to the first prompt", text(pieces[0]), "", true},
        {"wire: one \">\"", text(one), "", true},
        {"wire: 200 \">\" typed ahead in one burst", text(burst), "", true},
        {"wire: the burst against 200 full displays",
         std::to_string(burst.bytes) + " of " + std::to_string(kBurst * one.bytes) + " bytes = " +
             Fixed(share, 1) + " %", "far less than 100 %", share < 50.0},
    };
}

}  // namespace Measure
