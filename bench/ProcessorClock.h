#pragma once

// The processor's clock as this run finds it: a chain of dependent integer additions, one cycle
// each, timed like any other entry. The same machine kind runs at different clocks on
// different days, and /proc/cpuinfo gives only the nominal one inside a virtual machine, so
// every benchmark program reports this entry beside its figures (counter `GHz`, cycles per
// second of processor time, shown as "GHz=3.3/s").

#include <benchmark/benchmark.h>

#include <cstdint>

namespace quorin::bench {

inline void BM_ProcessorClock(benchmark::State& state) {
    constexpr int additions = 1000;
    std::uint64_t chain = 0;
    for (auto _ : state) {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile(".rept 1000\n\tadd $1, %0\n\t.endr" : "+r"(chain));
#elif defined(__aarch64__)
        asm volatile(".rept 1000\n\tadd %0, %0, #1\n\t.endr" : "+r"(chain));
#else
        state.SkipWithError("no dependent-addition chain for this processor");
        break;
#endif
    }
    benchmark::DoNotOptimize(chain);
    state.counters["GHz"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * additions / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessorClock);

} // namespace quorin::bench
