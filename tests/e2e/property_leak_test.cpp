// Nothing leaked: random runs of the real door (tests/e2e/property_run.h)
// over user files of which about half the records stand above the caller's
// random level. Every text of such a record (name, location, password, the
// phones, the last call's time and date) carries a marker with a "[" in
// it, which no caller can have echoed back (a "[" he types starts a
// special key). The searches, reports, jumps, moves and new users of the
// runs walk past and over those records; no byte either screen received
// and no Report.txt written on the way may hold a marker.
//
//   KIVRA_PROPERTY_RUNS=200 build/tests/kivra_e2e_tests --gtest_filter='LeakProperty.*'
// runs longer; KIVRA_PROPERTY_SEED=n repeats the run of seed n.
#include <gtest/gtest.h>

#include "tests/e2e/property_run.h"

namespace {

TEST(LeakProperty, NoTextOfARecordAboveTheCallersLevelIsEverShownOrReported) {
    const int commands = static_cast<int>(PropertyRun::EnvNumber("KIVRA_PROPERTY_COMMANDS", 40));
    int runs = 0, reports = 0;
    const std::vector<std::uint64_t> seeds = PropertyRun::Seeds(25);
    for (std::uint64_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (KIVRA_PROPERTY_SEED=" + std::to_string(seed) +
                     " repeats it)");
        PropertyRun::Options options{.writer = false, .hiddenPercent = 50, .markHidden = true};
        options.afterReport = [&](const std::string& report) {
            ++reports;
            EXPECT_EQ(report.find(PropertyRun::kMarker), std::string::npos)
                << "Report.txt:\n" << report;
        };
        PropertyRun::Outcome o = PropertyRun::Run(seed, commands, options);
        if (!HasFailure()) {
            for (const std::string* side : {&o.localBytes, &o.lineBytes}) {
                const std::size_t at = side->find(PropertyRun::kMarker);
                EXPECT_EQ(at, std::string::npos)
                    << (side == &o.localBytes ? "the console" : "the caller") << " received "
                    << E2e::EscapeBytes(side->substr(at == std::string::npos ? 0 : at, 40)) << "\n"
                    << PropertyRun::LogText(o);
            }
        }
        if (HasFailure()) {
            std::printf("LeakProperty: seed %llu failed\n", static_cast<unsigned long long>(seed));
            return;
        }
        ++runs;
    }
    std::printf("LeakProperty: %d random runs of %d commands, %d reports, seeds %llu to %llu\n", runs,
                commands, reports, static_cast<unsigned long long>(seeds.front()),
                static_cast<unsigned long long>(seeds.back()));
}

}  // namespace
