// The per-record work of the scans: the test of a user against a list, and
// the report line of a matching user. A pass over a large Users.Bbs does
// each once per record, so their cost times 65,536 is what the scan adds to
// reading the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "door/search/matching.h"
#include "door/search/report.h"
#include "tests/support/fixtures.h"

namespace {

UserRecord SomeUser() {
    return Fixtures::MakeUser({.name = "User 01234",
                               .location = "Helsinki",
                               .password = "SECRET",
                               .businessPhone = "555-1234",
                               .homePhone = "555-1234",
                               .lastTime = "12:34",
                               .lastDate = "05-17-93",
                               .attribute = 0x2A,
                               .flags = {0x11, 0, 0, 0},
                               .security = 250,
                               .timesCalled = 1234,
                               .uploads = 17,
                               .screenLength = 24});
}

CriteriaList List(std::initializer_list<CriteriaItem> items) {
    CriteriaList list;
    for (const CriteriaItem& item : items) list.Items[list.Count++] = item;
    return list;
}

// A name that begins like every user's and is in none: the whole text test.
void BM_MatchesCriteria_NameNotContained(benchmark::State& state) {
    CriteriaList list = List({{'N', "USER X", 0}});
    UserRecord user = SomeUser();
    const CriteriaTest test = PrepareCriteria(list);
    for (auto _ : state) benchmark::DoNotOptimize(MatchesCriteria(test, user));
}
BENCHMARK(BM_MatchesCriteria_NameNotContained);

void BM_MatchesCriteria_SecurityBelow(benchmark::State& state) {
    CriteriaList list = List({{'S', "<", 9999}});
    UserRecord user = SomeUser();
    const CriteriaTest test = PrepareCriteria(list);
    for (auto _ : state) benchmark::DoNotOptimize(MatchesCriteria(test, user));
}
BENCHMARK(BM_MatchesCriteria_SecurityBelow);

// One item of every kind: number, text, flag, switch, date between.
void BM_MatchesCriteria_FiveKinds(benchmark::State& state) {
    CriteriaList list = List({{'S', ">", 100},
                              {'L', "HEL", 0},
                              {'F', "AI", 0x01},
                              {'3', "N", 8},
                              {'*', "*01-01-9012-31-99", 0}});
    UserRecord user = SomeUser();
    const CriteriaTest test = PrepareCriteria(list);
    for (auto _ : state) benchmark::DoNotOptimize(MatchesCriteria(test, user));
}
BENCHMARK(BM_MatchesCriteria_FiveKinds);

// The line alone, its columns laid out once as the report lays them out;
// the five columns of the whole-process report figure.
void PutLines(benchmark::State& state, const CriteriaList& columns) {
    const UserRecord user = SomeUser();
    const ReportLayout layout = LayOutColumns(columns);
    char line[kMostReportLine];
    for (auto _ : state) {
        benchmark::DoNotOptimize(PutReportLine(layout, user, line));
        benchmark::ClobberMemory();
    }
}

void BM_PutReportLine_FiveColumns(benchmark::State& state) {
    PutLines(state, List({{'S', "", 0}, {'A', "", 0}, {'L', "", 0}, {'*', "", 0}, {'3', "", 0}}));
}
BENCHMARK(BM_PutReportLine_FiveColumns);

// The same line through the report's buffered stream, here to /dev/null:
// what the report adds per user beyond the text. The stream is opened on
// the device itself, not made by CreateReportFile: a report replaces the
// file it is named after, and a run as root would leave a plain file in
// the device's place.
void BM_WriteReportLine_FiveColumns(benchmark::State& state) {
    CriteriaList columns =
        List({{'S', "", 0}, {'A', "", 0}, {'L', "", 0}, {'*', "", 0}, {'3', "", 0}});
    const UserRecord user = SomeUser();
    ReportFile file;
    file.path = "/dev/null";
    file.fd = open(file.path.c_str(), O_WRONLY | O_CLOEXEC);
    const ReportLayout layout = LayOutColumns(columns);
    for (auto _ : state) WriteReportLine(file, layout, user);
    close(file.fd);
}
BENCHMARK(BM_WriteReportLine_FiveColumns);

void BM_PutReportLine_NameOnly(benchmark::State& state) { PutLines(state, CriteriaList{}); }
BENCHMARK(BM_PutReportLine_NameOnly);

}  // namespace
