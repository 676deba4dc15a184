// Keys pasted at the command prompt, all waiting before the first is read:
// with KIVRA_CALLER_CHARSET=cp437, and with "auto" after a probe that the
// terminal never answered (the fake line gives no answer). The work per key
// must not grow with the keys still waiting, so both take the same time
// per key at 1,000 keys and at 20,000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "door/console/caller_charset.h"
#include "door/console/input.h"
#include "door/state/door_state.h"
#include "tests/support/fake_platform.h"

namespace {

void PastedKeys(benchmark::State& state, const char* charset) {
    const int keys = static_cast<int>(state.range(0));
    setenv("KIVRA_CALLER_CHARSET", charset, 1);
    for (auto _ : state) {
        state.PauseTiming();
        Fake::Reset();
        Door = DoorState{};
        Door.LocalMode = false;
        ChooseCallerCharset();
        Fake::SetCarrier(true);
        Fake::ClearOutput();
        Fake::TypeLine(std::string(static_cast<std::size_t>(keys), 'k'));
        state.ResumeTiming();
        for (int i = 0; i < keys; ++i) benchmark::DoNotOptimize(GetCommandKey(false));
    }
    state.SetItemsProcessed(state.iterations() * keys);
    unsetenv("KIVRA_CALLER_CHARSET");
}

void BM_PastedKeys_Cp437(benchmark::State& state) { PastedKeys(state, "cp437"); }
BENCHMARK(BM_PastedKeys_Cp437)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_PastedKeys_AutoUnanswered(benchmark::State& state) { PastedKeys(state, "auto"); }
BENCHMARK(BM_PastedKeys_AutoUnanswered)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
