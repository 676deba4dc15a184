// ShowUserValues over the fake line: the whole record as a caller waiting
// for it gets it, and the early stop a caller typing ahead gets. The stop
// after the first slots is what lets 200 ">" typed ahead cost far less than
// 200 full displays.
#include <benchmark/benchmark.h>

#include "door/state/door_state.h"
#include "door/form/form.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixtures.h"

namespace {

void Remote() {
    Fake::Reset();
    Door = DoorState{};
    Door.LocalMode = false;
    Door.ValueColour = "\x1b[1;37m";
    Door.CurrentUser = Fixtures::MakeUser({.name = "User 01234", .location = "Helsinki",
                                           .lastTime = "12:34", .lastDate = "05-17-93",
                                           .security = 250, .timesCalled = 1234});
    Door.CurrentRecordNumber = 1234;
    Door.LastUserNumber = 65535;
}

void BM_ShowUserValues_Whole(benchmark::State& state) {
    Remote();
    for (auto _ : state) {
        ShowUserValues();
        Fake::ClearOutput();
    }
    Remote();
    ShowUserValues();
    state.counters["line_bytes"] = static_cast<double>(Fake::LineOutput().size());
}
BENCHMARK(BM_ShowUserValues_Whole);

// A key waiting from the start: the writing stops after the first test.
void BM_ShowUserValues_KeyWaiting(benchmark::State& state) {
    Remote();
    Fake::HangUpWhenIdle(false);
    Fake::TypeLine(">");
    for (auto _ : state) {
        ShowUserValues();
        Fake::ClearOutput();
    }
    ShowUserValues();
    state.counters["line_bytes"] = static_cast<double>(Fake::LineOutput().size());
}
BENCHMARK(BM_ShowUserValues_KeyWaiting);

}  // namespace
