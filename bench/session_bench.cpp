// A call through SessionService over loopback UDP to the demo game server, against
// the bare KcpClient <-> KcpServer link exchanging the same frames, with the tick loop
// of kcp_bench (client tick, then server tick).
//
// clock:0 is the steady clock, as in kcp_bench: KCP flushes every 10 ms, so a round
// trip lasts one or two intervals depending on how the two ends' flush times happen
// to fall, whichever link it is. clock:1 steps a shared clock by 1 ms per pass of the
// loop: both ends start in the same millisecond, a round trip always takes the same
// passes, and the time measured is the work of those passes.
//
// BM_ThreadSession* run the same calls over the worker-thread KCP transport (steady
// clock only: its worker ticks the client on its own), where the main thread's share is
// the hand-over: its Call and its Tick, which only delivers what the worker decoded.
//
// The demo server decodes, answers and encodes every call, which the bare server does
// not; so besides the end-to-end numbers, "client_ns/call" and "client_calls/s" count
// only the time spent inside the client's own calls (Call or Send, and its Tick), and
// "allocs/call" the allocations made there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "demo/server/demo_game_server.h"
#include "network/base/message.h"
#include "network/base/opcode_type_map.h"
#include "network/frame/message_frame.h"
#include "network/kcp/kcp_client.h"
#include "network/kcp/kcp_server.h"
#include "network/session_service.h"
#include "network/transport/kcp_network_server_in_thread.h"
#include "network/transport/kcp_network_server_single_thread.h"
#include "session_bench.pb.h"

NORQ_DECLARE_TYPE(BenchHotfix::C2G_Login)
NORQ_DECLARE_TYPE(BenchHotfix::G2C_Login)
NORQ_MESSAGE_TYPE(BenchHotfix::C2G_Login) {
    b.Interfaces<Main::Network::Base::IRequest>().Mark<Main::Network::Base::MessageAttribute>(1001);
}
NORQ_MESSAGE_TYPE(BenchHotfix::G2C_Login) {
    b.Interfaces<Main::Network::Base::IResponse>().Mark<Main::Network::Base::MessageAttribute>(1002);
}

namespace {
thread_local bool counting = false;
std::atomic<int64_t> allocations{0};
}  // namespace

// Not inlined: g++ would see malloc paired with the library's delete and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Main::Network::MessageFrame;
using Main::Network::SessionService;
using namespace Norq::Network::Kcp;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kInFlight = 1000;

// Work done inside the client: its time and its allocations.
struct ClientMeter {
    int64_t ns = 0;
    int64_t allocs = 0;
};
class ClientWork {
public:
    explicit ClientWork(ClientMeter& meter)
        : meter_(meter), allocs_(allocations.load(std::memory_order_relaxed)), start_(Clock::now()) {
        counting = true;
    }
    ~ClientWork() {
        counting = false;
        meter_.ns += (Clock::now() - start_).count();
        meter_.allocs += allocations.load(std::memory_order_relaxed) - allocs_;
    }

private:
    ClientMeter& meter_;
    int64_t allocs_;
    Clock::time_point start_;
};

void Report(benchmark::State& state, const ClientMeter& meter, int64_t calls) {
    const double n = static_cast<double>(calls);
    state.counters["client_ns/call"] = static_cast<double>(meter.ns) / n;
    state.counters["client_calls/s"] = meter.ns ? n * 1e9 / static_cast<double>(meter.ns) : 0;
    state.counters["allocs/call"] = static_cast<double>(meter.allocs) / n;
}

double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

std::shared_ptr<BenchHotfix::C2G_Login> Request() {
    auto login = std::make_shared<BenchHotfix::C2G_Login>();
    login->set_account("bench-account");
    login->set_password("bench-password");
    return login;
}

// Steady, or a clock the loop steps by 1 ms per pass.
struct BenchClock {
    bool stepped;
    uint64_t now = 1000;
    KcpClock Fn() {
        if (!stepped) return SteadyClock();
        return [this] { return now; };
    }
    void Pass() {
        if (stepped) ++now;
    }
};

struct SessionRig {
    explicit SessionRig(bool stepped, bool threaded = false) : clock{stepped}, threaded(threaded), server(clock.Fn()) {}
    BenchClock clock;
    bool threaded;
    Norq::Demo::DemoGameServer server;
    std::shared_ptr<SessionService> service = std::make_shared<SessionService>();
    ClientMeter meter;

    bool Start() {
        // Every rig registers the classes anew in the process-wide registry.
        Main::Network::OpcodeTypeMap::ResetForTests();
        server.Start(0);
        service->SetProtocolFactory([this]() -> std::shared_ptr<Main::Network::Base::INetworkProtocol> {
            if (threaded) return std::make_shared<Main::Network::KcpNetworkServerInThread>();
            return std::make_shared<Main::Network::KcpNetworkServerSingleThread>(clock.Fn());
        });
        service->InitNetSession();
        service->SetHandle(System::TypeOf<BenchHotfix::C2G_Login>(), 1001);
        service->SetHandle(System::TypeOf<BenchHotfix::G2C_Login>(), 1002);
        auto connect = service->Connect("127.0.0.1", server.Port());
        for (int i = 0; i < 100000 && !connect.IsCompleted(); ++i) Tick();
        meter = {};
        return connect.IsCompleted() && service->IsConnect();
    }
    void Tick() {
        clock.Pass();
        {
            ClientWork work(meter);
            service->Tick();
        }
        server.Tick();
    }
    ~SessionRig() { service->Dispose(); }
};

// The bare link: the client sends the session's request frame, the server answers
// each with the demo server's response frame.
struct BareRig {
    explicit BareRig(bool stepped) : clock{stepped} {
        // The bytes the session and the demo server exchange for one call.
        Norq::XRandom stream(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));
        auto login = Request();
        login->set_rpcid(1);
        request = MessageFrame::Write(stream, 1001, *login);
        BenchHotfix::G2C_Login answer;
        answer.set_rpcid(1);
        answer.set_userid(10001);
        response = MessageFrame::Write(stream, 1002, answer);
    }
    BenchClock clock;
    Bytes request, response;
    int64_t answered = 0;
    bool up = false;
    ClientMeter meter;
    KcpServer server{KcpServer::Events{nullptr,
                                       [this](int id, std::span<const uint8_t>, KcpChannel) { server.Send(id, response); },
                                       nullptr, nullptr},
                     KcpConfig{}, clock.Fn()};
    KcpClient client{[this] { up = true; }, [this](std::span<const uint8_t>, KcpChannel) { ++answered; }, nullptr,
                     nullptr, clock.Fn()};

    bool Start() {
        server.Start(0);
        client.Connect("127.0.0.1", server.LocalPort());
        for (int i = 0; i < 100000 && !up; ++i) Tick();
        meter = {};
        return up;
    }
    void Tick() {
        clock.Pass();
        {
            ClientWork work(meter);
            client.Tick();
        }
        server.Tick();
    }
};

void SessionRoundTrip(benchmark::State& state, bool threaded) {
    SessionRig rig(!threaded && state.range(0) != 0, threaded);
    if (!rig.Start()) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        auto request = Request();
        auto start = Clock::now();
        SessionService::ResponseTask task;
        {
            ClientWork work(rig.meter);
            task = rig.service->Call(std::move(request));
        }
        while (!task.IsCompleted()) rig.Tick();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!task.Result()) state.SkipWithError("no answer");
        rig.server.ClearArrivals();
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    Report(state, rig.meter, state.iterations());
}
void BM_SessionRoundTrip(benchmark::State& state) { SessionRoundTrip(state, false); }
void BM_ThreadSessionRoundTrip(benchmark::State& state) { SessionRoundTrip(state, true); }
BENCHMARK(BM_SessionRoundTrip)->ArgName("clock")->Arg(0)->Iterations(300)->UseRealTime();
BENCHMARK(BM_ThreadSessionRoundTrip)->ArgName("clock")->Arg(0)->Iterations(300)->UseRealTime();
BENCHMARK(BM_SessionRoundTrip)->ArgName("clock")->Arg(1)->Iterations(3000)->UseRealTime();

void BM_BareRoundTrip(benchmark::State& state) {
    BareRig rig(state.range(0) != 0);
    if (!rig.Start()) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = Clock::now();
        const int64_t want = rig.answered + 1;
        {
            ClientWork work(rig.meter);
            rig.client.Send(rig.request);
        }
        while (rig.answered < want && rig.client.Connected()) rig.Tick();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    Report(state, rig.meter, state.iterations());
}
BENCHMARK(BM_BareRoundTrip)->ArgName("clock")->Arg(0)->Iterations(300)->UseRealTime();
BENCHMARK(BM_BareRoundTrip)->ArgName("clock")->Arg(1)->Iterations(3000)->UseRealTime();

void SessionCallsInFlight(benchmark::State& state, bool threaded) {
    SessionRig rig(!threaded && state.range(0) != 0, threaded);
    if (!rig.Start()) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<std::shared_ptr<BenchHotfix::C2G_Login>> requests(kInFlight);
    std::vector<SessionService::ResponseTask> tasks(kInFlight);
    int64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& r : requests) r = Request();
        state.ResumeTiming();
        {
            ClientWork work(rig.meter);
            for (int i = 0; i < kInFlight; ++i) tasks[i] = rig.service->Call(requests[i]);
        }
        // The server answers in order: the last call completes last.
        while (!tasks.back().IsCompleted()) rig.Tick();
        for (auto& t : tasks) {
            if (!t.IsCompleted() || !t.Result()) state.SkipWithError("call not answered");
        }
        calls += kInFlight;
        rig.server.ClearArrivals();
    }
    state.SetItemsProcessed(calls);
    Report(state, rig.meter, calls);
}
void BM_SessionCallsInFlight(benchmark::State& state) { SessionCallsInFlight(state, false); }
void BM_ThreadSessionCallsInFlight(benchmark::State& state) { SessionCallsInFlight(state, true); }
BENCHMARK(BM_SessionCallsInFlight)->ArgName("clock")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadSessionCallsInFlight)->ArgName("clock")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFramesInFlight(benchmark::State& state) {
    BareRig rig(state.range(0) != 0);
    if (!rig.Start()) {
        state.SkipWithError("no link");
        return;
    }
    int64_t calls = 0;
    for (auto _ : state) {
        const int64_t want = rig.answered + kInFlight;
        {
            ClientWork work(rig.meter);
            for (int i = 0; i < kInFlight; ++i) rig.client.Send(rig.request);
        }
        while (rig.answered < want && rig.client.Connected()) rig.Tick();
        calls += kInFlight;
    }
    state.SetItemsProcessed(calls);
    Report(state, rig.meter, calls);
}
BENCHMARK(BM_BareFramesInFlight)->ArgName("clock")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
