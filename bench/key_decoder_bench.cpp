// The platform's key decoder: every byte from the console goes through it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/key_decoder.h"

namespace {

void Decode(benchmark::State& state, const std::string& bytes) {
    Platform::KeyDecoder decoder;
    std::string keys;
    long long now = 0;
    for (auto _ : state) {
        keys.clear();
        Platform::KeyDecoderFeed(decoder, bytes, ++now, keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes.size()));
}

void BM_KeyDecoder_PlainKey(benchmark::State& state) { Decode(state, "K"); }
BENCHMARK(BM_KeyDecoder_PlainKey);

void BM_KeyDecoder_Arrow(benchmark::State& state) { Decode(state, "\x1b[A"); }
BENCHMARK(BM_KeyDecoder_Arrow);

// Type-ahead as a terminal sends it: letters, arrows, Home/End, Del, Enter.
void BM_KeyDecoder_MixedBurst(benchmark::State& state) {
    Decode(state, "abc\x1b[B\x1b[C\x1bOH\x1b[4~\x1b[3~\x7f\n>>>>.,<<\x1b[1~xyz");
}
BENCHMARK(BM_KeyDecoder_MixedBurst);

}  // namespace
