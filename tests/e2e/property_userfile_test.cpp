// No data lost, nothing else touched: random runs of the real door over
// random user files (tests/e2e/property_run.h), with a second writer
// changing other records between the door's commands. After "Q" Users.Bbs
// must be exactly what the model says: the record on the form written back
// with its edits wherever a command wrote it back, every byte nobody edited
// as it was, no record moved, the file grown only by the new users written,
// and every change of the second writer still there.
//
//   KIVRA_PROPERTY_RUNS=200 KIVRA_PROPERTY_COMMANDS=80 build/tests/kivra_e2e_tests --gtest_filter='UserFileProperty.*'
// runs longer; KIVRA_PROPERTY_SEED=n repeats the run of seed n.
#include <gtest/gtest.h>

#include "tests/e2e/property_run.h"

namespace {

using PropertyRun::Outcome;

void ExpectFileAsModelled(const Outcome& o, std::uint64_t seed) {
    const std::vector<PropertyRun::Bytes>& want = o.model.file;
    ASSERT_EQ(o.usersAtEnd.size(), want.size() * 158)
        << "Users.Bbs has " << o.usersAtEnd.size() << " bytes, " << want.size()
        << " records expected; seed " << seed << "\n" << PropertyRun::LogText(o);
    for (std::size_t k = 0; k < want.size(); ++k) {
        const std::string got = o.usersAtEnd.substr(k * 158, 158);
        if (got == want[k]) continue;
        std::string where;
        for (std::size_t b = 0; b < 158; ++b)
            if (got[b] != want[k][b]) where.append(" ").append(std::to_string(b));
        ADD_FAILURE() << "record " << k << " differs at bytes" << where << "; seed " << seed << "\n"
                      << PropertyRun::LogText(o);
    }
}

TEST(UserFileProperty, RandomRunsLoseNothingAndTouchNothingElse) {
    const int commands = static_cast<int>(PropertyRun::EnvNumber("KIVRA_PROPERTY_COMMANDS", 40));
    int runs = 0;
    const std::vector<std::uint64_t> seeds = PropertyRun::Seeds(25);
    for (std::uint64_t seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " (KIVRA_PROPERTY_SEED=" << seed
                                        << " repeats it)");
        Outcome o = PropertyRun::Run(seed, commands, {.writer = true});
        if (!HasFailure()) ExpectFileAsModelled(o, seed);
        if (HasFailure()) {
            std::printf("UserFileProperty: seed %llu failed\n", static_cast<unsigned long long>(seed));
            return;
        }
        if (PropertyRun::EnvNumber("KIVRA_PROPERTY_VERBOSE", 0))
            std::printf("seed %llu:\n%s", static_cast<unsigned long long>(seed), PropertyRun::LogText(o).c_str());
        ++runs;
    }
    std::printf("UserFileProperty: %d random runs of %d commands, seeds %llu to %llu\n", runs, commands,
                static_cast<unsigned long long>(seeds.front()), static_cast<unsigned long long>(seeds.back()));
}

}  // namespace
