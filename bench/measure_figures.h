// The whole-process figures of the door, each measured in one run against
// its own reference, and the rows of the table they give.
#pragma once

#include <string>
#include <vector>

namespace Measure {

struct Row {
    std::string figure;
    std::string measured;
    std::string target;     // empty: a figure reported, not judged
    bool met = true;
};

struct Settings {
    int idleSeconds = 10;
    int keys = 1000;
    int repeat = 5;          // runs of each scan and start-up; the median counts
};

std::vector<Row> IdleFigure(const Settings& settings);
std::vector<Row> LatencyFigure(const Settings& settings);
std::vector<Row> ScanFigures(const Settings& settings);
std::vector<Row> WireFigure(const Settings& settings);
std::vector<Row> StepFigures(const Settings& settings);
std::vector<Row> StartupFigure(const Settings& settings);

std::string Fixed(double value, int decimals);

}  // namespace Measure
