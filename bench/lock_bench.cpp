// Waits for a contended lock: 16 threads take one lock in a loop for a few pointer moves each,
// and every single wait for lock() is timed. The framework's backoff lock (behind the thread
// queues and every system::Mutex) beside std::mutex, in the same run. Run it pinned to 2 and to
// 8 processors (taskset): the worst wait is what a frame or a reply may have to wait for.
//
// Correctness: the shared counter that only the holder changes must equal the sum of the
// lock() calls each thread counted on its own.
#include "quorin/platform/BackoffLock.h"
#include "quorin/system/Mutex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int contenders = 16;
constexpr auto contestTime = std::chrono::milliseconds(500);

struct SystemMutex {
    quorin::system::Mutex mutex;
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
};

template <typename Lock>
void BM_Contended(benchmark::State& state) {
    Lock lock;
    for (auto _ : state) {
        long shared = 0;
        long ring[8] = {};
        std::atomic<bool> go{false};
        std::atomic<bool> stop{false};
        std::vector<std::vector<float>> waits(contenders);
        std::vector<long> counted(contenders, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < contenders; ++t) {
            threads.emplace_back([&, t] {
                std::vector<float>& mine = waits[t];
                mine.reserve(1 << 20);
                while (!go.load(std::memory_order_acquire)) {
                    std::this_thread::yield();
                }
                long own = 0;
                unsigned spread = static_cast<unsigned>(t) * 2654435761u;
                while (!stop.load(std::memory_order_relaxed)) {
                    const auto before = Clock::now();
                    lock.lock();
                    const auto after = Clock::now();
                    // A few pointer moves, as in a queue's post.
                    ++shared;
                    ring[shared & 7] = own;
                    lock.unlock();
                    ++own;
                    mine.push_back(
                        std::chrono::duration<float, std::micro>(after - before).count());
                    // A little work of its own between two takes.
                    for (int i = 0; i < 16; ++i) {
                        spread = spread * 1664525u + 1013904223u;
                    }
                    benchmark::DoNotOptimize(spread);
                }
                counted[t] = own;
            });
        }
        const auto start = Clock::now();
        go.store(true, std::memory_order_release);
        std::this_thread::sleep_for(contestTime);
        stop.store(true);
        for (std::thread& thread : threads) {
            thread.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(ring);
        std::vector<float> all;
        long total = 0;
        for (int t = 0; t < contenders; ++t) {
            all.insert(all.end(), waits[t].begin(), waits[t].end());
            total += counted[t];
        }
        std::sort(all.begin(), all.end());
        state.counters["M locks/s"] = static_cast<double>(total) / seconds / 1e6;
        state.counters["worst us"] = all.empty() ? 0 : all.back();
        state.counters["p99.9 us"] = all.empty() ? 0 : all[all.size() * 999 / 1000];
        state.counters["p99 us"] = all.empty() ? 0 : all[all.size() * 99 / 100];
        state.counters["counts agree"] = shared == total ? 1 : 0;
    }
}

BENCHMARK(BM_Contended<quorin::platform::BackoffLock>)
    ->Name("BM_Contended/BackoffLock")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contended<SystemMutex>)
    ->Name("BM_Contended/system::Mutex")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contended<std::mutex>)
    ->Name("BM_Contended/std::mutex")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
