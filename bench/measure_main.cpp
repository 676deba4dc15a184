// kivra_measure: the whole-process figures of the door as one Markdown table,
// headed by the machine it was measured on. Each figure that compares is a
// ratio measured in this run, so a busy machine moves both sides of it.
//
//   kivra_measure [idle] [latency] [scans] [wire] [steps] [startup]
//                 [--idle-seconds=N] [--keys=N] [--repeat=N]
//
// No figure names: all of them. KIVRA_MEASURE_DOOR=PATH measures another
// build of the door (an older one, for the figures before a change).
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"

namespace Measure {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace Measure

namespace {

using Figure = std::vector<Measure::Row> (*)(const Measure::Settings&);

struct Entry {
    const char* name;
    Figure run;
};

const Entry kFigures[] = {
    {"idle", Measure::IdleFigure},
    {"latency", Measure::LatencyFigure},
    {"scans", Measure::ScanFigures},
    {"wire", Measure::WireFigure},
    {"steps", Measure::StepFigures},
    {"startup", Measure::StartupFigure},
};

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

void PrintMachine() {
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
    utsname u{};
    uname(&u);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0) load[0] = -1;
    std::printf("Machine: %ld cores (nproc), %s, Linux %s; load average %.2f; %s\n\n",
                sysconf(_SC_NPROCESSORS_ONLN), CpuModel().c_str(), u.release, load[0], date);
}

bool Option(const char* arg, const char* name, int& into) {
    std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    into = std::atoi(arg + n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Measure::Settings settings;
    std::vector<const Entry*> chosen;
    for (int i = 1; i < argc; ++i) {
        if (Option(argv[i], "--idle-seconds=", settings.idleSeconds) ||
            Option(argv[i], "--keys=", settings.keys) || Option(argv[i], "--repeat=", settings.repeat))
            continue;
        const Entry* found = nullptr;
        for (const Entry& e : kFigures)
            if (std::strcmp(e.name, argv[i]) == 0) found = &e;
        if (!found) {
            std::fprintf(stderr, "kivra_measure: unknown figure %s\n", argv[i]);
            return 2;
        }
        chosen.push_back(found);
    }
    if (chosen.empty())
        for (const Entry& e : kFigures) chosen.push_back(&e);

    PrintMachine();
    std::printf("Door: %s\n\n", Measure::DoorProgram().c_str());
    std::printf("| Figure | Measured | Target | Met |\n|---|---|---|---|\n");
    std::fflush(stdout);
    bool all = true;
    for (const Entry* e : chosen) {
        for (const Measure::Row& row : e->run(settings)) {
            const char* met = row.target.empty() ? "" : row.met ? "yes" : "**no**";
            std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(), row.measured.c_str(),
                        row.target.c_str(), met);
            all = all && row.met;
        }
        std::fflush(stdout);
    }
    return all ? 0 : 1;
}
