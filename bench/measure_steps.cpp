// Stepping between users on a large Users.Bbs: ">" to the next user, and ">"
// and "<" when every other record of 65,536 is above the caller, so that one
// key passes over the whole file before it shows the same user again. Each
// is timed from the key to the prompt after the values.
#include <cstdio>

#include "bench/measure_door.h"
#include "bench/measure_figures.h"

namespace Measure {

namespace {

constexpr std::size_t kRecords = 65536;

// Median time of key over repeat presses, from the key to the prompt that
// follows the values. False when the door did not answer.
bool TimeKey(DoorRun& run, const char* key, int repeat, double& medianMs) {
    std::vector<double> ms;
    for (int i = 0; i < repeat; ++i) {
        Clock::time_point done;
        auto sent = Clock::now();
        // The echo first, so that the prompt found is the one after the key.
        if (!SendLine(run, key) || !WaitLine(run, key, 60000) ||
            !WaitLine(run, "\x1b[18;70f", 60000) || !WaitLine(run, PromptTail(), 60000, &done))
            return false;
        ms.push_back(MsBetween(sent, done));
        WaitQuiet(run, 20);
    }
    medianMs = Median(ms);
    return true;
}

bool AtPrompt(DoorRun& run, const Fixtures::BbsFolder& bbs) {
    if (!StartDoor(run, bbs) || !WaitLine(run, PromptTail(), 20000)) return false;
    WaitQuiet(run, 100);
    return true;
}

}  // namespace

std::vector<Row> StepFigures(const Settings& settings) {
    std::string runs = " (median of " + std::to_string(settings.repeat) + ")";
    std::vector<Row> rows;
    {
        auto users = ManyUsers(kRecords, [](std::size_t) -> std::uint16_t { return 10; });
        Fixtures::BbsFolder bbs({.users = users, .exitInfo = Fixtures::ExitInfoFields{}});
        DoorRun run;
        double nextMs = 0;
        if (!AtPrompt(run, bbs) || !TimeKey(run, ">", settings.repeat, nextMs))
            return {{"steps", "the door did not step", "", false}};
        rows.push_back({"\">\" to the next user, 65,536 records, to the prompt after its values" + runs,
                        Fixed(nextMs, 2) + " ms", "", true});
        // The write-back with a field to write: an edit of Credit on the
        // form, then ">", timed from the ">".
        std::vector<double> ms;
        for (int i = 0; i < settings.repeat; ++i) {
            const std::string edit = std::string("c").append(std::to_string(10000 + i));
            Clock::time_point done;
            if (!SendLine(run, edit) || !WaitLine(run, PromptTail(), 60000)) break;
            WaitQuiet(run, 20);
            const auto sent = Clock::now();
            if (!SendLine(run, ">") || !WaitLine(run, ">", 60000) || !WaitLine(run, "\x1b[18;70f", 60000) ||
                !WaitLine(run, PromptTail(), 60000, &done))
                break;
            ms.push_back(MsBetween(sent, done));
            WaitQuiet(run, 20);
        }
        if (ms.size() != static_cast<std::size_t>(settings.repeat))
            return {{"steps", "the door did not write back and step", "", false}};
        rows.push_back({"\">\" after an edit of one field: write-back (read again, compare, lock, write) and step" +
                            runs,
                        Fixed(Median(ms), 2) + " ms", "", true});
        SendLine(run, "q");
        E2e::PtyWaitExit(run.process, 10000);
    }
    {
        // Caller security 100: only the last record is his to see.
        auto users = ManyUsers(kRecords, [](std::size_t i) -> std::uint16_t {
            return i + 1 == kRecords ? 10 : 65000;
        });
        Fixtures::BbsFolder bbs({.users = users,
                                 .exitInfo = Fixtures::ExitInfoFields{.callerSecurity = 100}});
        DoorRun run;
        double nextMs = 0, backMs = 0;
        if (!AtPrompt(run, bbs) || !TimeKey(run, ">", settings.repeat, nextMs) ||
            !TimeKey(run, "<", settings.repeat, backMs))
            return {{"steps", "the door did not step", "", false}};
        rows.push_back({"\">\" over 65,535 records above the caller, back to the same user" + runs,
                        Fixed(nextMs, 2) + " ms", "", true});
        rows.push_back({"\"<\" over the same" + runs, Fixed(backMs, 2) + " ms", "", true});
        SendLine(run, "q");
        E2e::PtyWaitExit(run.process, 10000);
    }
    return rows;
}

}  // namespace Measure
