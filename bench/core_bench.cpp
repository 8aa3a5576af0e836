// String, Map and Allocator beside their standard-library counterparts.
#include "bench/ProcessorClock.h"
#include "quorin/container/Allocator.h"
#include "quorin/container/Map.h"
#include "quorin/types/String.h"
#include <algorithm>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using quorin::types::String;

// Five characters, so the runs of 16 and 1024 pieces build texts of 80 and 5120.
constexpr const char* piece = "glyph";

// The string is new in every round, so the time includes its construction, its growth and its
// destruction.
void BM_StringAppend(benchmark::State& state) {
    const auto pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < pieces; ++i) {
            s.append(piece);
        }
        benchmark::DoNotOptimize(s.getText());
    }
    // Counts appends, so the rates for the two lengths can be compared with each other and with
    // BM_StdStringAppend.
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
    // At 27 characters this is longer than the texts assigned below, which have 21, 16 and 7.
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
    // Nothing is constructed inside the loop: one iteration is one assignment, plus the same index
    // step as in BM_StringAssign.
    for (auto _ : state) {
        s.assign(texts[i++ % 3]);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAssign);

std::vector<int> shuffledKeys(int n) {
    std::vector<int> keys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The keys are distinct, so each put inserts a new entry. For n = 256 they run from -256
        // to 1529 in steps of 7.
        keys[static_cast<std::size_t>(i)] = i * 7 - n;
    }
    // The fixed seed gives both map types the same keys in the same order, on every run with the
    // same library.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// Fill a map of n keys from empty, then clear it: the map's pool is warm after the first round.
void BM_MapPut(benchmark::State& state) {
    const auto keys = shuffledKeys(static_cast<int>(state.range(0)));
    quorin::container::Map<int, int> map;
    for (auto _ : state) {
        for (int key : keys) {
            map.put(key, key);
        }
        map.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapPut)->Arg(256)->Arg(65536);

void BM_StdMapPut(benchmark::State& state) {
    const auto keys = shuffledKeys(static_cast<int>(state.range(0)));
    std::map<int, int> map;
    for (auto _ : state) {
        for (int key : keys) {
            map[key] = key;
        }
        // clear destroys the nodes, so with the default allocator every round pays for allocating
        // and freeing them all.
        map.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdMapPut)->Arg(256)->Arg(65536);

void BM_MapFind(benchmark::State& state) {
    const auto keys = shuffledKeys(static_cast<int>(state.range(0)));
    quorin::container::Map<int, int> map;
    for (int key : keys) {
        map.put(key, key);
    }
    // The map is filled before timing starts, and i walks the keys in their shuffled order,
    // wrapping at the end, so every lookup finds its key. One iteration is one lookup.
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()]));
    }
}
BENCHMARK(BM_MapFind)->Arg(256)->Arg(65536);

void BM_StdMapFind(benchmark::State& state) {
    const auto keys = shuffledKeys(static_cast<int>(state.range(0)));
    std::map<int, int> map;
    for (int key : keys) {
        map[key] = key;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // The modulo is part of the measured time, as it is in BM_MapFind, so it does not favour
        // either side.
        benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()]));
    }
}
BENCHMARK(BM_StdMapFind)->Arg(256)->Arg(65536);

// With 8-byte pointers this takes 24 + 8 + 32 = 64 bytes.
struct Record {
    void* links[3];
    int what;
    unsigned count;
    void* rest[4];
};

// Take 64 records, give them back: the pool's steady state.
void BM_AllocatorAllocateFree(benchmark::State& state) {
    // The pool outlives the rounds, so what it keeps from one is there for the next.
    quorin::container::Allocator<Record> pool;
    Record* taken[64];
    for (auto _ : state) {
        for (auto& record : taken) {
            record = pool.allocate();
            benchmark::DoNotOptimize(record);
        }
        // All 64 records are held at once before the first goes back, and they return in the order
        // they were taken.
        for (auto* record : taken) {
            pool.free(record);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_AllocatorAllocateFree);

void BM_NewDelete(benchmark::State& state) {
    Record* taken[64];
    for (auto _ : state) {
        for (auto& record : taken) {
            // Without an initialiser the members are left unset, so the time is that of the
            // allocation and not of filling 64 bytes.
            record = new Record;
            benchmark::DoNotOptimize(record);
        }
        for (auto* record : taken) {
            delete record;
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_NewDelete);

} // namespace

// Runs the entries registered above and the processor's clock, which its header registers.
BENCHMARK_MAIN();
