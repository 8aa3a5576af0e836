// String, Map and Allocator beside their standard-library counterparts.
#include "quorin/types/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using quorin::types::String;

constexpr const char* piece = "glyph";

void BM_StringAppend(benchmark::State& state) {
    const auto pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < pieces; ++i) {
            s.append(piece);
        }
        benchmark::DoNotOptimize(s.getText());
    }
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_StringAppend)->Arg(16)->Arg(1024);

void BM_StdStringAppend(benchmark::State& state) {
    const auto pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < pieces; ++i) {
            s.append(piece);
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_StdStringAppend)->Arg(16)->Arg(1024);

// Alternating texts that fit the buffer: assign reuses it.
void BM_StringAssign(benchmark::State& state) {
    String s("initial text of some length");
    const char* texts[] = {"Accidental Presidency", "DejaVu Sans Bold", "regular"};
    std::size_t i = 0;
    for (auto _ : state) {
        s.assign(texts[i++ % 3]);
        benchmark::DoNotOptimize(s.getText());
    }
}
BENCHMARK(BM_StringAssign);

void BM_StdStringAssign(benchmark::State& state) {
    std::string s("initial text of some length");
    const char* texts[] = {"Accidental Presidency", "DejaVu Sans Bold", "regular"};
    std::size_t i = 0;
    for (auto _ : state) {
        s.assign(texts[i++ % 3]);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAssign);

} // namespace

BENCHMARK_MAIN();
