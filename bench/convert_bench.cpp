// The value texts: every slot of the form and every report column goes
// through them.
#include <benchmark/benchmark.h>

#include "door/console/convert.h"

namespace {

void BM_WordToText(benchmark::State& state) {
    std::uint16_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WordToText(v, 5));
        // The step is odd, so adding it modulo 65536 reaches every 16-bit value once before any
        // repeats, which mixes short and long numbers.
        v = static_cast<std::uint16_t>(v + 7919);
    }
}
BENCHMARK(BM_WordToText);

void BM_IntToText(benchmark::State& state) {
    std::int16_t v = -32768;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IntToText(v, 5));
        // The sum is formed as an int and the cast wraps it back into the signed range; the first
        // step goes from -32768 to -24849.
        v = static_cast<std::int16_t>(v + 7919);
    }
}
BENCHMARK(BM_IntToText);

void BM_FlagByteToText(benchmark::State& state) {
    std::uint8_t v = 0;
    // The unsigned byte wraps from 255 to 0, so the loop cycles through every flag pattern.
    for (auto _ : state) benchmark::DoNotOptimize(FlagByteToText(v++));
}
BENCHMARK(BM_FlagByteToText);

void BM_TextToInt(benchmark::State& state) {
    const char* texts[] = {"  12", "65535", "-1", "$1F", "12 ", "abc"};
    std::size_t i = 0;
    // The 6 must match the number of texts above.
    for (auto _ : state) benchmark::DoNotOptimize(TextToInt(texts[i++ % 6]));
}
BENCHMARK(BM_TextToInt);

void BM_UpperText(benchmark::State& state) {
    std::string name = "John Smith of the Very Long Name";
    for (auto _ : state) benchmark::DoNotOptimize(UpperText(name));
}
BENCHMARK(BM_UpperText);

}  // namespace
