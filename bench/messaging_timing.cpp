// Messages between loopers, timed without Google Benchmark, so the same program runs on Linux
// and, cross-built, under Wine (tools/bench-windows runs both, one after the other):
//
//   round trip   a message from one looper to another and back, 20,000 times after a warm-up
//                of 2,000 (p50, p99, mean)
//   throughput   200,000 posts from one thread into one looper, waited for (5 rounds after a
//                warm-up round; the best and the median round)
//
// The correctness column checks what arrived against an independent count: every round trip
// came back, and the codes that reached the handler sum to n(n-1)/2 for the n posted.
#include "bench/Done.h"
#include "quorin/application/Handler.h"
#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"
#include "quorin/application/Messenger.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using quorin::application::Handler;
using quorin::application::Looper;
using quorin::application::Message;
using quorin::application::Messenger;
using Clock = std::chrono::steady_clock;

constexpr int warmUpTrips = 2'000;
constexpr int timedTrips = 20'000;
constexpr long throughputMessages = 200'000;
constexpr int throughputRounds = 5;

using quorin::bench::Done;

// One side of a ping-pong: answers every message with one to `peer`; the timing side records
// each answer and stops after `trips`.
class Player : public Handler {
public:
    bool handleMessage(Message*) override {
        if (timing) {
            samples.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            if (static_cast<int>(samples.size()) == trips) {
                done.set();
                return true;
            }
            sent = Clock::now();
        }
        Messenger::post(peer, 0);
        return true;
    }
    Handler* peer = nullptr;
    bool timing = false;
    int trips = 0;
    Clock::time_point sent;
    std::vector<double> samples;
    Done done;
};

// Counts the messages and sums their codes. Only the loop's thread writes.
class Summer : public Handler {
public:
    bool handleMessage(Message* message) override {
        sum += message->getWhat();
        handled.store(handled.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }
    long long sum = 0;
    std::atomic<long> handled{0};
};

double percentile(const std::vector<double>& sorted, int perMille) {
    return sorted[sorted.size() * static_cast<std::size_t>(perMille) / 1000];
}

void roundTrip() {
    Looper left, right;
    Player ping, pong;
    ping.peer = &pong;
    pong.peer = &ping;
    ping.timing = true;
    left.addHandler(&ping);
    right.addHandler(&pong);
    left.start();
    right.start();
    std::vector<double> samples;
    for (int trips : {warmUpTrips, timedTrips}) {
        ping.samples.clear();
        ping.samples.reserve(trips);
        ping.trips = trips;
        ping.done.reset();
        ping.sent = Clock::now();
        Messenger::post(&pong, 0);
        ping.done.wait();
        samples = ping.samples;
    }
    right.stop();
    left.stop();
    std::sort(samples.begin(), samples.end());
    double total = 0;
    for (double sample : samples) {
        total += sample;
    }
    std::printf("round trip, looper to looper: p50 %.1f us, p99 %.1f us, mean %.1f us; %s\n",
                percentile(samples, 500), percentile(samples, 990),
                total / static_cast<double>(samples.size()),
                static_cast<int>(samples.size()) == timedTrips ? "all came back" : "LOST SOME");
}

void throughput() {
    Looper looper;
    Summer summer;
    looper.addHandler(&summer);
    looper.start();
    std::vector<double> rates;
    bool right = true;
    for (int round = 0; round <= throughputRounds; ++round) {
        const long before = summer.handled.load(std::memory_order_acquire);
        summer.sum = 0; // the loop is idle between rounds: nothing is in flight
        const auto started = Clock::now();
        for (long i = 0; i < throughputMessages; ++i) {
            Messenger::post(&summer, static_cast<std::int32_t>(i));
        }
        while (summer.handled.load(std::memory_order_acquire) < before + throughputMessages) {
            std::this_thread::yield();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        right = right && summer.sum == static_cast<long long>(throughputMessages) *
                                           (throughputMessages - 1) / 2;
        if (round > 0) {
            rates.push_back(static_cast<double>(throughputMessages) / seconds);
        }
    }
    looper.stop();
    std::sort(rates.begin(), rates.end());
    std::printf("throughput, one poster into one looper: best %.2f M/s, median %.2f M/s; %s\n",
                rates.back() / 1e6, rates[rates.size() / 2] / 1e6,
                right ? "sums match" : "SUMS DIFFER");
}

} // namespace

int main() {
    roundTrip();
    throughput();
    return 0;
}
