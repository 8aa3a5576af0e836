// Messages between threads: loopers and the application loop beside a plain
// std::mutex + std::condition_variable + std::deque queue, measured in the same run.
//
//   throughput   N messages from 1 or 4 producers into one loop, waited for
//   round trip   a message from one loop to another and back (p50, p99 in counters): two
//                loopers, or the application loop and a looper; the OneProcessor rows with
//                every thread on the processor the run started on
//   one CPU      the 4-producer throughput with every thread on one processor
//   paced        one message every 10 us to 20 ms for a second: the loop thread's processor
//                time per second of feed
//   isolated     one message every 1, 5 or 20 ms: the loop thread's processor time per
//                message (from one message to the next: handling, looking, sleeping, waking)
//   burst        10,000 posts into a loop that was asleep, waited for
//   drain        200,000 posts queued while the loop is held, then handled: the loop alone
//   steady       posting after a warm-up, with every heap allocation of the process counted
//   idle         CPU used by an idle looper and an idle application loop over 3 seconds
//   parameters   messages with 0 to 64 parameters against a std::vector of them: the poster's
//                cost, end to end, and lookups by name
//
// Every heap allocation of the process is counted (operator new is replaced below), and the
// throughput rows report allocations per message; the message pools' blocks are reported too.
#include "bench/Done.h"
#include "bench/ProcessorClock.h"
#include "quorin/application/Application.h"
#include "quorin/application/Handler.h"
#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Thread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {
std::atomic<long> heapAllocations{0};
} // namespace

// The replacements pair malloc with free themselves; once inlined into a new/delete pair GCC
// cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using quorin::application::Application;
using quorin::application::Handler;
using quorin::application::Looper;
using quorin::application::Message;
using quorin::application::Messenger;
using Clock = std::chrono::steady_clock;

constexpr int throughputMessages = 200'000;

// Keeps the calling thread, and every thread it starts while the object lives, on the one
// processor the thread runs on now, as a one-processor machine (or taskset -c N) would.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof before, &before); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t before;
};

// The calling thread's processor time in microseconds.
double threadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Counts what it is given. Only the loop's thread writes the count.
class Counter : public Handler {
public:
    bool handleMessage(Message*) override {
        handled.store(handled.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }
    std::atomic<long> handled{0};
};

void waitFor(const std::atomic<long>& count, long target) {
    while (count.load(std::memory_order_acquire) < target) {
        std::this_thread::yield();
    }
}

// The baseline: one consumer thread taking items one at a time from a locked deque.
class BaselineLoop {
public:
    struct Item {
        void* target;
        int what;
    };

    BaselineLoop() : consumer([this] { loop(); }) {}
    ~BaselineLoop() {
        post({nullptr, -1});
        consumer.join();
    }

    void post(const Item& item) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            items.push_back(item);
        }
        ready.notify_one();
    }

    std::atomic<long> handled{0};
    // Called on the consumer thread for every item, when set.
    void (*onItem)(BaselineLoop&, const Item&) = nullptr;
    void* context = nullptr;

private:
    void loop() {
        for (;;) {
            std::unique_lock<std::mutex> hold(mutex);
            ready.wait(hold, [this] { return !items.empty(); });
            const Item item = items.front();
            items.pop_front();
            hold.unlock();
            if (item.what == -1) {
                return;
            }
            if (onItem != nullptr) {
                onItem(*this, item);
            }
            handled.store(handled.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Item> items;
    std::thread consumer;
};

// Runs an application loop on a thread of its own for as long as it lives.
class RunningApplication {
public:
    RunningApplication() {
        application.addHandler(&counter);
        runner = std::thread([this] { application.run(); });
        while (application.getThread() == nullptr) {
            std::this_thread::yield();
        }
    }
    ~RunningApplication() {
        Messenger::post(&application, Message::Quit);
        runner.join();
    }

    Application application;
    Counter counter;
    std::thread runner;
};

// Posts `perProducer` messages from each of `producers` threads through `post`.
template <typename Post>
void produce(int producers, int perProducer, Post post) {
    if (producers == 1) {
        for (int i = 0; i < perProducer; ++i) {
            post(i);
        }
        return;
    }
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&] {
            for (int i = 0; i < perProducer; ++i) {
                post(i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// The share of each round the producers took to post everything (the rest is the loop
// catching up): near 100 % when posting is the bottleneck.
void reportThroughput(benchmark::State& state, long allocationsBefore,
                      const Message::PoolUse* poolBefore, double postingSeconds,
                      double totalSeconds, long perRound = throughputMessages) {
    const long messages = state.iterations() * perRound;
    state.SetItemsProcessed(messages);
    state.counters["posting %"] = 100.0 * postingSeconds / totalSeconds;
    state.counters["allocs/msg"] =
        static_cast<double>(heapAllocations.load() - allocationsBefore) / messages;
    if (poolBefore != nullptr) {
        state.counters["pool blocks added"] =
            Message::poolUse().messageBlocks - poolBefore->messageBlocks;
    }
}

// Throughput.

// Rounds of `throughputMessages` posts through `post` from state.range(0) producers, each
// waited for until `handled` has counted them all, after a warm-up round that grows the pools
// and the queue. `pools` reports the message pools' growth too.
template <typename Post>
void measureRounds(benchmark::State& state, Post post, const std::atomic<long>& handled,
                   bool pools) {
    const int producers = static_cast<int>(state.range(0));
    const int perProducer = throughputMessages / producers;
    // What the producers post in a round: a count of producers that does not divide the
    // messages (15) posts a few less, and the rounds wait for exactly that many.
    const long perRound = static_cast<long>(perProducer) * producers;
    const long start = handled.load(std::memory_order_acquire);
    produce(producers, perProducer, post);
    long target = start + perRound;
    waitFor(handled, target);

    const long allocationsBefore = heapAllocations.load();
    const Message::PoolUse poolBefore = Message::poolUse();
    double posting = 0;
    double total = 0;
    for (auto _ : state) {
        const auto roundStart = Clock::now();
        produce(producers, perProducer, post);
        const auto posted = Clock::now();
        target += perRound;
        waitFor(handled, target);
        posting += std::chrono::duration<double>(posted - roundStart).count();
        total += std::chrono::duration<double>(Clock::now() - roundStart).count();
    }
    reportThroughput(state, allocationsBefore, pools ? &poolBefore : nullptr, posting, total,
                     perRound);
}

void measureFrameworkRounds(benchmark::State& state, Counter& counter) {
    measureRounds(
        state, [&](int i) { Messenger::post(&counter, i); }, counter.handled, true);
}

void BM_LooperThroughput(benchmark::State& state) {
    Looper looper;
    Counter counter;
    looper.addHandler(&counter);
    looper.start();
    measureFrameworkRounds(state, counter);
    looper.stop();
}
BENCHMARK(BM_LooperThroughput)
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ApplicationThroughput(benchmark::State& state) {
    RunningApplication running;
    measureFrameworkRounds(state, running.counter);
}
BENCHMARK(BM_ApplicationThroughput)
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BaselineThroughput(benchmark::State& state) {
    BaselineLoop loop;
    int target = 0;
    measureRounds(
        state,
        [&](int i) {
            loop.post({&target, i});
        },
        loop.handled, false);
}
BENCHMARK(BM_BaselineThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Posted callables against plain posts: the same stream from one producer, as codes to a
// handler or as callables with a small capture (a pointer and an int) that count the same way,
// into a looper (range 0 = 0) or the application loop (1). Each round is waited for until the
// counter has counted every post, and the correctness column compares that count with the
// number posted.
void BM_CallableThroughput(benchmark::State& state) {
    const bool application = state.range(0) == 1;
    const bool callables = state.range(1) == 1;
    Looper looper;
    Counter looperCounter;
    std::unique_ptr<RunningApplication> running;
    Counter* counter = &looperCounter;
    if (application) {
        running = std::make_unique<RunningApplication>();
        counter = &running->counter;
    } else {
        looper.addHandler(&looperCounter);
        looper.start();
    }
    long posted = 0;
    auto post = [&](int i) {
        bool queued = false;
        if (!callables) {
            queued = Messenger::post(counter, i);
        } else {
            auto call = [counter, i] {
                benchmark::DoNotOptimize(i);
                counter->handleMessage(nullptr);
            };
            queued = application ? Messenger::post(&running->application, call)
                                 : Messenger::post(&looper, call);
        }
        posted += queued ? 1 : 0;
    };
    const long start = counter->handled.load(std::memory_order_acquire);
    produce(1, throughputMessages, post); // warm-up: pools, queues
    long expected = start + throughputMessages;
    waitFor(counter->handled, expected);
    const long allocationsBefore = heapAllocations.load();
    double posting = 0;
    double total = 0;
    for (auto _ : state) {
        const auto roundStart = Clock::now();
        produce(1, throughputMessages, post);
        const auto done = Clock::now();
        expected += throughputMessages;
        waitFor(counter->handled, expected);
        posting += std::chrono::duration<double>(done - roundStart).count();
        total += std::chrono::duration<double>(Clock::now() - roundStart).count();
    }
    reportThroughput(state, allocationsBefore, nullptr, posting, total);
    state.counters["correct"] = counter->handled.load() - start == posted ? 1 : 0;
    state.SetLabel(std::string(application ? "application" : "looper") +
                   (callables ? ", callables" : ", messages"));
    if (!application) {
        looper.stop();
        looper.removeHandler(&looperCounter);
    }
}
BENCHMARK(BM_CallableThroughput)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same with the loop and its producers on one processor.
void BM_LooperThroughputOneProcessor(benchmark::State& state) {
    OneProcessor pinned;
    BM_LooperThroughput(state);
}
BENCHMARK(BM_LooperThroughputOneProcessor)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ApplicationThroughputOneProcessor(benchmark::State& state) {
    OneProcessor pinned;
    BM_ApplicationThroughput(state);
}
BENCHMARK(BM_ApplicationThroughputOneProcessor)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BaselineThroughputOneProcessor(benchmark::State& state) {
    OneProcessor pinned;
    BM_BaselineThroughput(state);
}
BENCHMARK(BM_BaselineThroughputOneProcessor)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The platform's thread queue on its own, without the message layer: the share of a looper's
// cost that is the queue itself.
void BM_ThreadQueueThroughput(benchmark::State& state) {
    using quorin::platform::NativeMessage;
    using quorin::platform::ThreadQueue;
    std::atomic<long> handled{0};
    std::atomic<std::uint32_t> consumerId{0};
    std::thread consumer([&] {
        ThreadQueue& queue = ThreadQueue::current();
        consumerId.store(quorin::platform::kernel().currentThreadId(), std::memory_order_release);
        NativeMessage message;
        while (queue.get(message)) {
            handled.store(handled.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
    });
    while (consumerId.load(std::memory_order_acquire) == 0) {
        std::this_thread::yield();
    }
    const std::uint32_t id = consumerId.load();
    measureRounds(
        state, [&](int i) { ThreadQueue::postThread(id, quorin::platform::message::User, 0, i); },
        handled, false);
    ThreadQueue::postThread(id, quorin::platform::message::Quit, 0, 0);
    consumer.join();
}
BENCHMARK(BM_ThreadQueueThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a post costs its poster by itself, with no queue and no other thread behind it: post()
// and postMessage() to a handler of a messenger that only counts what it is given.
class CountingMessenger : public Messenger {
public:
    CountingMessenger() { setThread(quorin::system::Thread::current()); }
    bool queueUrgentMessage(Message* message) override { return take(message); }
    bool queueMessage(Message* message) override { return take(message); }
    bool isLooper() const override { return false; }
    long taken = 0;

protected:
    bool queueCode(Handler*, std::int32_t) override { return ++taken, true; }

private:
    bool take(Message* message) {
        Message::releaseMessage(message);
        return ++taken, true;
    }
};

void BM_PostCost(benchmark::State& state) {
    CountingMessenger messenger;
    Counter handler;
    messenger.addHandler(&handler);
    Message withParameter(1, &handler);
    withParameter.addPointer("source", &handler);
    const bool bare = state.range(0) == 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bare ? Messenger::post(&handler, 1)
                                      : messenger.postMessage(withParameter));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(bare ? "post" : "postMessage with a parameter");
    messenger.removeHandler(&handler);
}
BENCHMARK(BM_PostCost)->Arg(0)->Arg(1);

// Messages with 0, 1, 8 and 64 parameters, beside a condition-variable queue
// whose items carry the same names and values in a std::vector. The names are "parameter 0",
// "parameter 1", ... (short enough for std::string to keep them inline); the values cycle
// through a pointer, an integer, a double and a point.
//
//   poster's cost   postMessage() of a prepared message into a messenger that gives the copy
//                   straight back, against copying the prepared vector and dropping the copy
//   end to end      rounds of posts into a looper, the application loop and the baseline's
//                   consumer, each waited for: every handler reads the count of parameters and
//                   the last one's value, and the correctness column compares their sum with
//                   the one the prepared parameters give
//   lookup          findParameter() by each name in turn, and by a name that is not there

struct BaselineParameter {
    std::string name;
    std::int32_t kind;
    union {
        void* pointer;
        std::int32_t integer;
        double real;
        float floats[4];
    } value;
};

std::string parameterName(int i) {
    return "parameter " + std::to_string(i);
}

// The value each parameter's reading contributes to the sum: its number plus one.
void addParameters(Message& message, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = parameterName(i);
        switch (i % 4) {
        case 0:
            message.addPointer(name.c_str(), reinterpret_cast<void*>(std::intptr_t{i + 1}));
            break;
        case 1:
            message.addInteger(name.c_str(), i + 1);
            break;
        case 2:
            message.addDouble(name.c_str(), i + 1);
            break;
        default:
            message.addPoint(name.c_str(), static_cast<float>(i + 1), 0.0f);
            break;
        }
    }
}

std::vector<BaselineParameter> baselineParameters(int count) {
    std::vector<BaselineParameter> parameters;
    for (int i = 0; i < count; ++i) {
        BaselineParameter parameter{parameterName(i), 0, {}};
        switch (i % 4) {
        case 0:
            parameter.kind = Message::PointerKind;
            parameter.value.pointer = reinterpret_cast<void*>(std::intptr_t{i + 1});
            break;
        case 1:
            parameter.kind = Message::IntegerKind;
            parameter.value.integer = i + 1;
            break;
        case 2:
            parameter.kind = Message::DoubleKind;
            parameter.value.real = i + 1;
            break;
        default:
            parameter.kind = Message::PointKind;
            parameter.value.floats[0] = static_cast<float>(i + 1);
            break;
        }
        parameters.push_back(parameter);
    }
    return parameters;
}

long readingOf(const Message::Parameter* parameter) {
    switch (parameter->getKind()) {
    case Message::PointerKind:
        return static_cast<long>(reinterpret_cast<std::intptr_t>(parameter->getPointer()));
    case Message::IntegerKind:
        return parameter->getInteger();
    case Message::DoubleKind:
        return static_cast<long>(parameter->getDouble());
    default:
        return static_cast<long>(parameter->getFloat(0));
    }
}

long readingOf(const BaselineParameter& parameter) {
    switch (parameter.kind) {
    case Message::PointerKind:
        return static_cast<long>(reinterpret_cast<std::intptr_t>(parameter.value.pointer));
    case Message::IntegerKind:
        return parameter.value.integer;
    case Message::DoubleKind:
        return static_cast<long>(parameter.value.real);
    default:
        return static_cast<long>(parameter.value.floats[0]);
    }
}

// What each handler adds up for one message of `count` parameters: the count and the last
// value (its number plus one), worked out here from the numbers alone.
long expectedReading(int count) {
    return count == 0 ? 0 : 2L * count;
}

void BM_PostCostParameters(benchmark::State& state) {
    CountingMessenger messenger;
    Counter handler;
    messenger.addHandler(&handler);
    Message prepared(1, &handler);
    addParameters(prepared, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(messenger.postMessage(prepared));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["correct"] = messenger.taken == static_cast<long>(state.iterations()) &&
                                        prepared.getParameters().getCount() == state.range(0)
                                    ? 1
                                    : 0;
    messenger.removeHandler(&handler);
}
BENCHMARK(BM_PostCostParameters)->Arg(0)->Arg(1)->Arg(8)->Arg(64);

void BM_BaselinePostCostParameters(benchmark::State& state) {
    const std::vector<BaselineParameter> prepared =
        baselineParameters(static_cast<int>(state.range(0)));
    long taken = 0;
    for (auto _ : state) {
        auto* copy = new std::vector<BaselineParameter>(prepared);
        benchmark::DoNotOptimize(copy->data());
        delete copy;
        ++taken;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["correct"] = taken == static_cast<long>(state.iterations()) ? 1 : 0;
}
BENCHMARK(BM_BaselinePostCostParameters)->Arg(0)->Arg(1)->Arg(8)->Arg(64);

// Reads what every message carries: its count of parameters and the last one's value.
class ParameterReader : public Handler {
public:
    bool handleMessage(Message* message) override {
        const auto& parameters = message->getParameters();
        long reading = parameters.getCount();
        if (const Message::Parameter* last = parameters.last()) {
            reading += readingOf(last);
        }
        sum += reading;
        handled.store(handled.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }
    long sum = 0;
    std::atomic<long> handled{0};
};

// The baseline's loop with the parameters in a std::vector in each item.
class ParameterBaselineLoop {
public:
    struct Item {
        void* target;
        int what;
        std::vector<BaselineParameter> parameters;
    };

    ParameterBaselineLoop() : consumer([this] { loop(); }) {}
    ~ParameterBaselineLoop() {
        post({nullptr, -1, {}});
        consumer.join();
    }

    void post(const Item& item) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            items.push_back(item);
        }
        ready.notify_one();
    }

    std::atomic<long> handled{0};
    long sum = 0;

private:
    void loop() {
        for (;;) {
            std::unique_lock<std::mutex> hold(mutex);
            ready.wait(hold, [this] { return !items.empty(); });
            const Item item = std::move(items.front());
            items.pop_front();
            hold.unlock();
            if (item.what == -1) {
                return;
            }
            long reading = static_cast<long>(item.parameters.size());
            if (!item.parameters.empty()) {
                reading += readingOf(item.parameters.back());
            }
            sum += reading;
            handled.store(handled.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Item> items;
    std::thread consumer;
};

// Rounds of posts of the prepared message through `messenger` to `reader` from one producer
// (state.range(0), as measureRounds() reads it), with state.range(1) parameters.
void measureParameterRounds(benchmark::State& state, Messenger& messenger,
                            ParameterReader& reader) {
    const int count = static_cast<int>(state.range(1));
    Message prepared(1, &reader);
    addParameters(prepared, count);
    long posted = 0;
    const long sumBefore = reader.sum;
    measureRounds(
        state, [&](int) { posted += messenger.postMessage(prepared) ? 1 : 0; }, reader.handled,
        true);
    state.counters["correct"] = reader.sum - sumBefore == posted * expectedReading(count) ? 1 : 0;
}

void BM_LooperParameters(benchmark::State& state) {
    Looper looper;
    ParameterReader reader;
    looper.addHandler(&reader);
    looper.start();
    measureParameterRounds(state, looper, reader);
    looper.stop();
    looper.removeHandler(&reader);
}
BENCHMARK(BM_LooperParameters)
    ->ArgsProduct({{1}, {0, 1, 8, 64}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ApplicationParameters(benchmark::State& state) {
    RunningApplication running;
    ParameterReader reader;
    running.application.addHandler(&reader);
    measureParameterRounds(state, running.application, reader);
    running.application.removeHandler(&reader);
}
BENCHMARK(BM_ApplicationParameters)
    ->ArgsProduct({{1}, {0, 1, 8, 64}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BaselineParameters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(1));
    ParameterBaselineLoop loop;
    int target = 0;
    const ParameterBaselineLoop::Item prepared{&target, 1, baselineParameters(count)};
    long posted = 0;
    measureRounds(
        state,
        [&](int) {
            loop.post(prepared);
            ++posted;
        },
        loop.handled, false);
    state.counters["correct"] = loop.sum == posted * expectedReading(count) ? 1 : 0;
}
BENCHMARK(BM_BaselineParameters)
    ->ArgsProduct({{1}, {0, 1, 8, 64}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Lookups: by each of the message's names in turn (hit), or by one it does not carry (miss).
// The correctness column checks that each hit answers the parameter of that number.
void BM_FindParameter(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool hit = state.range(1) == 1;
    Message message(1);
    addParameters(message, count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(hit ? parameterName(i) : "absent " + std::to_string(i));
    }
    bool correct = true;
    std::size_t next = 0;
    for (auto _ : state) {
        const Message::Parameter* found = message.findParameter(names[next].c_str());
        benchmark::DoNotOptimize(found);
        if (hit ? found == nullptr || readingOf(found) != static_cast<long>(next) + 1
                : found != nullptr) {
            correct = false;
        }
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["correct"] = correct ? 1 : 0;
    state.SetLabel(hit ? "each name in turn" : "a name that is not there");
}
BENCHMARK(BM_FindParameter)->ArgsProduct({{1, 8, 64}, {1, 0}});

// Round trips.

constexpr int roundTrips = 20'000;

using quorin::bench::Done;

void reportRoundTrips(benchmark::State& state, std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) {
        return;
    }
    double total = 0;
    for (double sample : samples) {
        total += sample;
    }
    state.counters["p50 us"] = samples[samples.size() / 2];
    state.counters["p99 us"] = samples[samples.size() * 99 / 100];
    state.counters["p99.9 us"] = samples[samples.size() * 999 / 1000];
    state.counters["mean us"] = total / static_cast<double>(samples.size());
}

// The first round of each run warms the threads up and is left out of the figures.

// One side of a ping-pong: answers every message with one to `peer`, and on the starting
// side times each answer.
class Player : public Handler {
public:
    bool handleMessage(Message*) override {
        if (timing) {
            samples.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            if (static_cast<int>(samples.size()) == roundTrips) {
                done.set();
                return true;
            }
            sent = Clock::now();
        }
        if (urgent) {
            Messenger::send(peer, 0);
        } else {
            Messenger::post(peer, 0);
        }
        return true;
    }
    Handler* peer = nullptr;
    bool timing = false;
    // Answers with send() rather than post(): from another thread, an urgent message.
    bool urgent = false;
    Clock::time_point sent;
    std::vector<double> samples;
    Done done;
};

void BM_LooperRoundTrip(benchmark::State& state) {
    Looper left, right;
    Player ping, pong;
    ping.peer = &pong;
    pong.peer = &ping;
    ping.timing = true;
    left.addHandler(&ping);
    right.addHandler(&pong);
    left.start();
    right.start();
    ping.samples.reserve(roundTrips);
    std::vector<double> samples;
    bool warmedUp = false;
    for (auto _ : state) {
        ping.samples.clear();
        ping.done.reset();
        ping.sent = Clock::now();
        Messenger::post(&pong, 0);
        ping.done.wait();
        if (warmedUp) {
            samples.insert(samples.end(), ping.samples.begin(), ping.samples.end());
        }
        warmedUp = true;
    }
    reportRoundTrips(state, samples);
    right.stop();
    left.stop();
}
BENCHMARK(BM_LooperRoundTrip)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LooperRoundTripOneProcessor(benchmark::State& state) {
    OneProcessor pinned;
    BM_LooperRoundTrip(state);
}
BENCHMARK(BM_LooperRoundTripOneProcessor)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The application loop and a looper playing against each other: the application's side
// starts and times. With range 0 = 1 the looper answers with send(), which reaches the
// application as an urgent message.
void BM_ApplicationRoundTrip(benchmark::State& state) {
    Looper right;
    RunningApplication running;
    Player ping, pong;
    ping.peer = &pong;
    pong.peer = &ping;
    pong.urgent = state.range(0) == 1;
    ping.timing = true;
    running.application.addHandler(&ping);
    right.addHandler(&pong);
    right.start();
    ping.samples.reserve(roundTrips);
    std::vector<double> samples;
    bool warmedUp = false;
    for (auto _ : state) {
        ping.samples.clear();
        ping.done.reset();
        ping.sent = Clock::now();
        Messenger::post(&pong, 0);
        ping.done.wait();
        if (warmedUp) {
            samples.insert(samples.end(), ping.samples.begin(), ping.samples.end());
        }
        warmedUp = true;
    }
    reportRoundTrips(state, samples);
    state.SetLabel(pong.urgent ? "answered with send" : "answered with post");
    right.stop();
    running.application.removeHandler(&ping);
}
BENCHMARK(BM_ApplicationRoundTrip)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BaselineRoundTrip(benchmark::State& state) {
    struct Side {
        BaselineLoop* peer;
        bool timing;
        Clock::time_point sent;
        std::vector<double> samples;
        Done done;
    };
    BaselineLoop left, right;
    Side ping{&right, true, {}, {}, {}};
    Side pong{&left, false, {}, {}, {}};
    left.context = &ping;
    right.context = &pong;
    auto answer = [](BaselineLoop& loop, const BaselineLoop::Item&) {
        Side& side = *static_cast<Side*>(loop.context);
        if (side.timing) {
            side.samples.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - side.sent).count());
            if (static_cast<int>(side.samples.size()) == roundTrips) {
                side.done.set();
                return;
            }
            side.sent = Clock::now();
        }
        side.peer->post({nullptr, 0});
    };
    left.onItem = answer;
    right.onItem = answer;
    ping.samples.reserve(roundTrips);
    std::vector<double> samples;
    bool warmedUp = false;
    for (auto _ : state) {
        ping.samples.clear();
        ping.done.reset();
        ping.sent = Clock::now();
        right.post({nullptr, 0});
        ping.done.wait();
        if (warmedUp) {
            samples.insert(samples.end(), ping.samples.begin(), ping.samples.end());
        }
        warmedUp = true;
    }
    reportRoundTrips(state, samples);
}
BENCHMARK(BM_BaselineRoundTrip)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BaselineRoundTripOneProcessor(benchmark::State& state) {
    OneProcessor pinned;
    BM_BaselineRoundTrip(state);
}
BENCHMARK(BM_BaselineRoundTripOneProcessor)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Isolated messages: one every state.range(0) milliseconds. The loop's thread reads its own
// processor clock at every message; the difference between the first and the last message,
// divided by the messages between them, is what one message costs the loop in all (handling
// it, looking for the next, sleeping and waking). Latency is from the post to the handler.

// Records, on the loop's thread, its processor clock and the latency of each message.
struct IsolatedRecord {
    std::vector<double> cpu;
    std::vector<double> latency;
    Clock::time_point sent;
    std::atomic<int> handled{0};

    void seen() {
        cpu.push_back(threadMicroseconds());
        latency.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        handled.fetch_add(1, std::memory_order_release);
    }
};

class IsolatedCounter : public Handler {
public:
    explicit IsolatedCounter(IsolatedRecord& record) : record(record) {}
    bool handleMessage(Message*) override {
        record.seen();
        return true;
    }
    IsolatedRecord& record;
};

int isolatedMessages(int periodMs) {
    return periodMs >= 20 ? 60 : (periodMs >= 5 ? 150 : 500);
}

// Posts the messages through `post`, one per period; the poster sleeps between posts (and
// only looks at whether the last one was handled after its sleep), so the process's processor
// time is the loop's and the posts'.
template <typename Post>
void measureIsolated(benchmark::State& state, IsolatedRecord& record, Post post) {
    const int period = static_cast<int>(state.range(0));
    const int messages = isolatedMessages(period);
    for (auto _ : state) {
        record.cpu.clear();
        record.latency.clear();
        record.cpu.reserve(messages);
        record.latency.reserve(messages);
        const int start = record.handled.load();
        const std::clock_t processBefore = std::clock();
        for (int i = 0; i < messages; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(period));
            while (record.handled.load(std::memory_order_acquire) < start + i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            record.sent = Clock::now();
            post();
        }
        while (record.handled.load(std::memory_order_acquire) < start + messages) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double process =
            static_cast<double>(std::clock() - processBefore) / CLOCKS_PER_SEC * 1e6;
        // The first message's cost includes what came before it: count from the first.
        state.counters["loop cpu us/msg"] =
            (record.cpu.back() - record.cpu.front()) / static_cast<double>(messages - 1);
        state.counters["process cpu us/msg"] = process / messages;
        std::sort(record.latency.begin(), record.latency.end());
        state.counters["latency p50 us"] = record.latency[record.latency.size() / 2];
    }
}

// The three loops the isolated and the paced rows feed: each is set up around
// `measure(record, post)`, where `post` sends one message to the loop's counter.
template <typename Measure>
void feedLooper(Measure measure) {
    IsolatedRecord record;
    Looper looper;
    IsolatedCounter counter(record);
    looper.addHandler(&counter);
    looper.start();
    measure(record, [&] { Messenger::post(&counter, 0); });
    looper.stop();
}

template <typename Measure>
void feedApplication(Measure measure) {
    IsolatedRecord record;
    RunningApplication running;
    IsolatedCounter counter(record);
    running.application.addHandler(&counter);
    measure(record, [&] { Messenger::post(&counter, 0); });
    running.application.removeHandler(&counter);
}

template <typename Measure>
void feedBaseline(Measure measure) {
    IsolatedRecord record;
    BaselineLoop loop;
    loop.context = &record;
    loop.onItem = [](BaselineLoop& self, const BaselineLoop::Item&) {
        static_cast<IsolatedRecord*>(self.context)->seen();
    };
    measure(record, [&] { loop.post({nullptr, 0}); });
}

auto isolated(benchmark::State& state) {
    return [&state](IsolatedRecord& record, auto post) { measureIsolated(state, record, post); };
}

void BM_LooperIsolated(benchmark::State& state) {
    feedLooper(isolated(state));
}
BENCHMARK(BM_LooperIsolated)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->UseRealTime();

void BM_ApplicationIsolated(benchmark::State& state) {
    feedApplication(isolated(state));
}
BENCHMARK(BM_ApplicationIsolated)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->UseRealTime();

void BM_BaselineIsolated(benchmark::State& state) {
    feedBaseline(isolated(state));
}
BENCHMARK(BM_BaselineIsolated)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->UseRealTime();

// A paced feed: one message every 10 us to 20 ms (the poster sleeps that long between posts,
// so the real gaps are longer) for one second, never waiting for the loop. The counters are
// the loop thread's processor time per second of feed and the real rate (the latency column of
// the isolated rows needs a poster that waits, which this one does not); the
// condition-variable rows are the yardstick for what waiting costs at each rate.
template <typename Post>
void measurePaced(benchmark::State& state, IsolatedRecord& record, Post post) {
    const auto period = std::chrono::microseconds(state.range(0));
    for (auto _ : state) {
        record.cpu.clear();
        record.latency.clear();
        record.cpu.reserve(200'000);
        record.latency.reserve(200'000);
        const int start = record.handled.load();
        const Clock::time_point begin = Clock::now();
        const Clock::time_point end = begin + std::chrono::seconds(1);
        int posted = 0;
        while (Clock::now() < end) {
            std::this_thread::sleep_for(period);
            post();
            ++posted;
        }
        while (record.handled.load(std::memory_order_acquire) < start + posted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        const double loopCpu = record.cpu.back() - record.cpu.front();
        state.counters["loop cpu ms/s"] = loopCpu / 1e3 / seconds;
        state.counters["msgs/s"] = posted / seconds;
    }
}

auto paced(benchmark::State& state) {
    return [&state](IsolatedRecord& record, auto post) { measurePaced(state, record, post); };
}

// Periods in microseconds: from back to back to the rates of input, audio and network events.
void pacedPeriods(benchmark::internal::Benchmark* rows) {
    for (const int period : {10, 50, 100, 200, 1000, 20000}) {
        rows->Arg(period);
    }
    rows->Iterations(1)->UseRealTime();
}

void BM_LooperPaced(benchmark::State& state) {
    feedLooper(paced(state));
}
BENCHMARK(BM_LooperPaced)->Apply(pacedPeriods);

void BM_ApplicationPaced(benchmark::State& state) {
    feedApplication(paced(state));
}
BENCHMARK(BM_ApplicationPaced)->Apply(pacedPeriods);

void BM_BaselinePaced(benchmark::State& state) {
    feedBaseline(paced(state));
}
BENCHMARK(BM_BaselinePaced)->Apply(pacedPeriods);

// Bursts into a sleeping loop.

constexpr int burst = 10'000;

void sleepBetweenBursts(benchmark::State& state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the loop falls asleep
    state.ResumeTiming();
}

// Rounds of `burst` posts through `post` into a loop that fell asleep, each waited for until
// `handled` has counted them all.
template <typename Post>
void measureBursts(benchmark::State& state, Post post, const std::atomic<long>& handled) {
    long target = handled.load(std::memory_order_acquire);
    for (auto _ : state) {
        sleepBetweenBursts(state);
        for (int i = 0; i < burst; ++i) {
            post(i);
        }
        target += burst;
        waitFor(handled, target);
    }
    state.SetItemsProcessed(state.iterations() * burst);
}

void BM_LooperBurst(benchmark::State& state) {
    Looper looper;
    Counter counter;
    looper.addHandler(&counter);
    looper.start();
    measureBursts(
        state, [&](int i) { Messenger::post(&counter, i); }, counter.handled);
    looper.stop();
}
BENCHMARK(BM_LooperBurst)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ApplicationBurst(benchmark::State& state) {
    RunningApplication running;
    measureBursts(
        state, [&](int i) { Messenger::post(&running.counter, i); }, running.counter.handled);
}
BENCHMARK(BM_ApplicationBurst)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BaselineBurst(benchmark::State& state) {
    BaselineLoop loop;
    measureBursts(
        state,
        [&](int i) {
            loop.post({nullptr, i});
        },
        loop.handled);
}
BENCHMARK(BM_BaselineBurst)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Holds its loop while `hold` is set.
class Gate : public Handler {
public:
    bool handleMessage(Message*) override {
        holding = true;
        while (hold) {
            std::this_thread::yield();
        }
        holding = false;
        return true;
    }
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
};

// Draining: `throughputMessages` posts queued while the loop is held at a gate, then the time
// from opening the gate to the last one handled: the loop's side of a stream by itself, with
// no poster to share the queue's lines with; and, beside it, what the posts into the held loop
// took each.
void measureDrain(benchmark::State& state, Counter& counter, Gate& gate) {
    long target = counter.handled.load(std::memory_order_acquire);
    double filling = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gate.hold = true;
        Messenger::post(&gate, 0);
        while (!gate.holding) {
            std::this_thread::yield();
        }
        const auto fillStart = Clock::now();
        for (int i = 0; i < throughputMessages; ++i) {
            Messenger::post(&counter, i);
        }
        filling += std::chrono::duration<double, std::nano>(Clock::now() - fillStart).count();
        target += throughputMessages;
        state.ResumeTiming();
        gate.hold = false;
        waitFor(counter.handled, target);
    }
    state.SetItemsProcessed(state.iterations() * throughputMessages);
    // The posts into the held loop: a post's own cost, with the queue's lines on the poster's
    // core.
    state.counters["fill ns/post"] =
        filling / static_cast<double>(state.iterations() * throughputMessages);
}

void BM_LooperDrain(benchmark::State& state) {
    Looper looper;
    Counter counter;
    Gate gate;
    looper.addHandler(&counter);
    looper.addHandler(&gate);
    looper.start();
    measureDrain(state, counter, gate);
    looper.stop();
}
BENCHMARK(BM_LooperDrain)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ApplicationDrain(benchmark::State& state) {
    RunningApplication running;
    Gate gate;
    running.application.addHandler(&gate);
    measureDrain(state, running.counter, gate);
    running.application.removeHandler(&gate);
}
BENCHMARK(BM_ApplicationDrain)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Steady state: batches of 1,000 posts, each waited for, into a looper and the application
// loop after a warm-up. Every heap allocation of the process is counted; the posting path
// makes none, and the pools do not grow.
void BM_SteadyStatePosting(benchmark::State& state) {
    Looper looper;
    Counter toLooper;
    looper.addHandler(&toLooper);
    looper.start();
    RunningApplication running;
    long target = 0;
    auto round = [&] {
        for (int i = 0; i < 1000; ++i) {
            Messenger::post(&toLooper, i);
            Messenger::post(&running.counter, i);
        }
        target += 1000;
        waitFor(toLooper.handled, target);
        waitFor(running.counter.handled, target);
    };
    // The warm-up grows the pools and both loops' queues to more than a round can need: twice
    // a round of posts queued while the loops are held, so they arrive in one batch, and twice
    // over, for both of each queue's vectors (they swap); then rounds as measured. A queue
    // keeps what it has grown to, so only a batch larger than any before would allocate.
    Gate gate;
    Gate applicationGate;
    looper.addHandler(&gate);
    running.application.addHandler(&applicationGate);
    for (int burst = 0; burst < 2; ++burst) {
        for (Gate* held : {&gate, &applicationGate}) {
            held->hold = true;
            Messenger::post(held, 0);
            while (!held->holding) {
                std::this_thread::yield();
            }
        }
        for (int i = 0; i < 2000; ++i) {
            Messenger::post(&toLooper, i);
            Messenger::post(&running.counter, i);
        }
        gate.hold = false;
        applicationGate.hold = false;
        target += 2000;
        waitFor(toLooper.handled, target);
        waitFor(running.counter.handled, target);
    }
    for (int i = 0; i < 20; ++i) {
        round();
    }
    const long allocationsBefore = heapAllocations.load();
    const Message::PoolUse poolBefore = Message::poolUse();
    long allocations = 0;
    for (auto _ : state) {
        round();
        // Read inside the loop, so what the benchmark library does around it is left out.
        allocations = heapAllocations.load() - allocationsBefore;
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["pool blocks added"] =
        Message::poolUse().messageBlocks - poolBefore.messageBlocks;
    looper.stop();
}
BENCHMARK(BM_SteadyStatePosting)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Idle loops: the share of one core the process uses while a looper and an application loop
// wait with nothing to do (after handling one message each, so both went through their spin).
void BM_IdleLoops(benchmark::State& state) {
    Looper looper;
    Counter counter;
    looper.addHandler(&counter);
    looper.start();
    RunningApplication running;
    for (auto _ : state) {
        Messenger::post(&counter, 0);
        Messenger::post(&running.counter, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::clock_t cpuBefore = std::clock();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        state.counters["cpu % of a core"] = 100.0 * cpu / wall;
    }
    looper.stop();
}
BENCHMARK(BM_IdleLoops)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
