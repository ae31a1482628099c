// Awaiting toolbox tasks against a direct call and a callback; tagged log lines
// against raw fprintf. "allocs" counts heap allocations per iteration.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

#include "platform/core/datetime.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/task/value_task.h"

namespace {
// Measures what awaiting a ValueTask costs when it is already complete, when the called method
// never suspends, and when it suspends until a TaskCompletionSource is set, with a direct call and
// a std::function as baselines. The rest times a log line that is filtered, printed or written by
// plain fprintf, and the clock read and time formatting on their own. Logger settings and sink are
// shared by the whole process, so each benchmark that changes them resets them before it returns.
std::atomic<int64_t> gAllocations{0};
}  // namespace

// Counting replacements of the global allocation functions (malloc/free underneath).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // At least one byte is requested, because malloc(0) may return null and would then be reported
    // as bad_alloc.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace Norq::Game;

void CountAllocations(benchmark::State& state, int64_t before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// Without noinline the addition would be folded into the loop and no call would be left to
// measure.
[[gnu::noinline]] int DirectCall(int v) { return v + 1; }

void BM_DirectCall(benchmark::State& state) {
    int v = 0;
    for (auto _ : state) {
        v = DirectCall(v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_DirectCall);

void BM_StdFunctionCallback(benchmark::State& state) {
    int v = 0;
    std::function<void(int)> callback = [&v](int x) { v = x + 1; };
    // Makes the compiler assume the callable may have changed, so it can't see through the
    // std::function and inline the lambda.
    benchmark::DoNotOptimize(callback);
    for (auto _ : state) {
        callback(v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_StdFunctionCallback);

// Each pass awaits a fresh task that already holds its value, so one coroutine call is spread over
// n awaits. For n = 1000 the result is 0 + 1 + ... + 999 = 499500.
ValueTask<int64_t> AwaitCompleted(int64_t n) {
    int64_t sum = 0;
    for (int64_t i = 0; i < n; ++i) {
        int v = co_await ValueTask<int>(static_cast<int>(i));
        sum += v;
    }
    co_return sum;
}

// Per await of an already-complete ValueTask<int>, inside one method.
void BM_AwaitCompletedValueTask(benchmark::State& state) {
    const int64_t before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(AwaitCompleted(1000).Result());
    // Items are single awaits, while the allocs counter stays per iteration, that is per 1,000
    // awaits.
    state.SetItemsProcessed(state.iterations() * 1000);
    CountAllocations(state, before);
}
BENCHMARK(BM_AwaitCompletedValueTask);

ValueTask<int> CompletesAtOnce(int v) { co_return v + 1; }

// A whole call of a method that never suspends.
void BM_CallMethodThatNeverSuspends(benchmark::State& state) {
    const int64_t before = gAllocations.load();
    int v = 0;
    for (auto _ : state) {
        // Each result is the next argument, so the calls form a chain and none can be dropped or
        // hoisted out of the loop.
        v = CompletesAtOnce(v).Result();
        benchmark::DoNotOptimize(v);
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_CallMethodThatNeverSuspends);

ValueTask<int> AwaitsPromise(ValueTask<int> t) {
    int v = co_await t;
    co_return v + 1;
}

// A suspending call: promise, method suspends on it, SetResult resumes it.
void BM_SuspendAndResumeThroughPromise(benchmark::State& state) {
    const int64_t before = gAllocations.load();
    int v = 0;
    for (auto _ : state) {
        auto tcs = std::make_shared<TaskCompletionSource<int>>();
        // The promise has no result yet, so the method stops at its co_await. Setting the result
        // before this call would measure the already-complete path instead.
        ValueTask<int> t = AwaitsPromise(tcs->Task());
        tcs->SetResult(v);
        // Read straight after SetResult, so the method must have been resumed and finished by
        // then. Starting from v = 0, the promise delivers 0 and the method returns 1, which the
        // next iteration delivers in turn.
        v = t.Result();
        benchmark::DoNotOptimize(v);
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_SuspendAndResumeThroughPromise);

class NullSink final : public Norq::Platform::ILogSink {
public:
    // Discards the line but lets its data pointer escape, so the work of building the text can't
    // be removed.
    void Write(Norq::Platform::LogChannel, std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

void BM_LogFilteredOut(benchmark::State& state) {
    // Configured before the snapshot, so the allocations of creating the config stay out of the
    // counter.
    NorqLog::CreateLogConfig("主工程")->SetLevelRange({3, 4});
    const int64_t before = gAllocations.load();
    for (auto _ : state) NorqLog::Info("主工程", "资源检查完成");
    CountAllocations(state, before);
    NorqLog::Reset();
}
BENCHMARK(BM_LogFilteredOut);

void BM_LogPrinted(benchmark::State& state) {
    Norq::Platform::EngineLog::SetSink(std::make_shared<NullSink>());
    for (auto _ : state) NorqLog::Info("主工程", "资源检查完成");
    Norq::Platform::EngineLog::ResetSink();
    NorqLog::Reset();
}
BENCHMARK(BM_LogPrinted);

void BM_RawFprintf(benchmark::State& state) {
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        // The time is a constant string here, so this baseline covers format expansion and
        // buffered output but no clock read or date formatting.
        std::fprintf(out, "<color=%s>[Info %s]</color><color=%s>[%s]</color> => <color=%s>%s</color>\n", "#8BE9FD",
                     "主工程", "#b5af9e", "2024 -03 -05 14:07:09:1234", "#999999", "资源检查完成");
    }
    std::fclose(out);
}
BENCHMARK(BM_RawFprintf);

}  // namespace
namespace {
// Same as BM_LogPrinted except that the time is switched off for this tag, so the gap between the
// two is the price of the time stamp.
void BM_LogPrintedWithoutTime(benchmark::State& state) {
    Norq::Platform::EngineLog::SetSink(std::make_shared<NullSink>());
    NorqLog::CreateLogConfig("主工程")->SetIsShowTime(false);
    for (auto _ : state) NorqLog::Info("主工程", "资源检查完成");
    Norq::Platform::EngineLog::ResetSink();
    NorqLog::Reset();
}
BENCHMARK(BM_LogPrintedWithoutTime);
void BM_DateTimeNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(System::DateTime::Now());
}
BENCHMARK(BM_DateTimeNow);
}
namespace {
void BM_DateTimeFormat(benchmark::State& state) {
    // Read once outside the loop, so that only the formatting is timed.
    auto now = System::DateTime::Now();
    for (auto _ : state) benchmark::DoNotOptimize(now.ToString("yyyy -MM -dd HH:mm:ss:ffff"));
}
BENCHMARK(BM_DateTimeFormat);
}
