// KCP core in memory, and the KCP link over loopback UDP against raw UDP on the
// same machine in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "network/kcp/kcp_client.h"
#include "network/kcp/kcp_server.h"
#include "network/kcp/udp_socket.h"
#include "platform/kcp/kcp.h"

namespace {

using Norq::Platform::Kcp::Kcp;
using namespace Norq::Network::Kcp;
using Bytes = std::vector<uint8_t>;

// ---- Core, no system calls -------------------------------------------------------

// A full 4096-segment window delivered in reverse order: every arrival but the last
// is out of order, and the last releases the whole window at once.
void BM_CoreFullWindowOutOfOrder(benchmark::State& state) {
    const bool reverse = state.range(0) != 0;
    std::vector<Bytes> toB, toA;
    Kcp a(0, [&](const uint8_t* p, size_t n) { toB.emplace_back(p, p + n); });
    Kcp b(0, [&](const uint8_t* p, size_t n) { toA.emplace_back(p, p + n); });
    for (Kcp* k : {&a, &b}) {
        k->SetNoDelay(1, 10, 2, true);
        k->SetWindowSize(4096, 4096);
        k->SetMtu(1199);
    }
    const Bytes message(a.Mss());
    Bytes out(a.Mss());
    uint32_t now = 0;
    a.Update(now);
    b.Update(now);
    // One exchange first, so the sender learns the receiver's full window.
    a.Send(message);
    for (int round = 0; round < 3; ++round) {
        now += 10;
        a.Update(now);
        for (const Bytes& p : toB) b.Input(p);
        toB.clear();
        while (b.Receive(out) >= 0) {
        }
        b.Update(now);
        for (const Bytes& p : toA) a.Input(p);
        toA.clear();
    }
    int64_t segments = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4096; ++i) a.Send(message);
        now += 10;
        a.Update(now);
        if (reverse) std::reverse(toB.begin(), toB.end());
        for (const Bytes& p : toB) b.Input(p);
        toB.clear();
        int got = 0;
        while (b.Receive(out) >= 0) ++got;
        b.Update(now);
        for (const Bytes& p : toA) a.Input(p);
        toA.clear();
        if (got != 4096 || a.WaitSendCount() != 0) state.SkipWithError("window not delivered");
        segments += got;
    }
    state.counters["segments/s"] = benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(segments * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_CoreFullWindowOutOfOrder)->Arg(0)->Arg(1)->ArgNames({"reversed"});

// ---- Loopback UDP ----------------------------------------------------------------

struct Loopback {
    int64_t received = 0;
    int64_t messages = 0;
    bool up = false;
    bool echo = false;
    KcpServer server{KcpServer::Events{nullptr,
                                       [this](int id, std::span<const uint8_t> d, KcpChannel) {
                                           received += static_cast<int64_t>(d.size());
                                           ++messages;
                                           if (echo) server.Send(id, d);
                                       },
                                       nullptr, nullptr}};
    int64_t echoed = 0;
    KcpClient client{[this] { up = true; },
                     [this](std::span<const uint8_t>, KcpChannel) { ++echoed; },
                     nullptr, nullptr};

    bool Start() {
        server.Start(0);
        client.Connect("127.0.0.1", server.LocalPort());
        for (int i = 0; i < 100000 && !up; ++i) Tick();
        return up;
    }
    void Tick() {
        client.Tick();
        server.Tick();
    }
};

// A continuous stream: the sender keeps the queues full across iterations, each
// iteration lasts until another 4 MiB (about) has been delivered.
void BM_KcpLoopbackBulk(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int64_t batch = std::max<int64_t>(1, (4 << 20) / static_cast<int64_t>(size));
    Loopback link;
    if (!link.Start()) {
        state.SkipWithError("no link");
        return;
    }
    const Bytes message(size, 0x5a);
    const int64_t startBytes = link.received;
    for (auto _ : state) {
        int64_t target = link.messages + batch;
        while (link.messages < target) {
            while (link.client.Core()->WaitSendCount() < 6000) link.client.Send(message);
            link.Tick();
            if (!link.client.Connected()) {
                state.SkipWithError("link ended");
                return;
            }
        }
    }
    state.SetBytesProcessed(link.received - startBytes);
}
BENCHMARK(BM_KcpLoopbackBulk)->Arg(1024)->Arg(64 * 1024)->Arg(298449)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as full datagrams through a raw socket pair, paced so the receive
// buffer never overflows.
void BM_RawUdpBulk(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int64_t bytesPerIteration = std::max<int64_t>(1, (4 << 20) / static_cast<int64_t>(size)) * size;
    UdpSocket rx, tx;
    rx.Open();
    rx.Bind(*UdpSocket::Resolve("127.0.0.1", 0));
    tx.Open();
    tx.Connect(*UdpSocket::Resolve("127.0.0.1", rx.LocalPort()));
    const Bytes datagram(kDatagramSize, 0x5a);
    Bytes buffer(kDatagramSize);
    int64_t total = 0;
    for (auto _ : state) {
        int64_t got = 0;
        while (got < bytesPerIteration) {
            for (int i = 0; i < 64; ++i) tx.Send(datagram);
            size_t n = 0;
            for (int i = 0; i < 64 && rx.Receive(buffer, n); ++i) got += static_cast<int64_t>(n);
        }
        total += got;
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_RawUdpBulk)->Arg(1024)->Arg(64 * 1024)->Arg(298449)->Unit(benchmark::kMillisecond)->UseRealTime();

double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_KcpRoundTrip(benchmark::State& state) {
    Loopback link;
    link.echo = true;
    if (!link.Start()) {
        state.SkipWithError("no link");
        return;
    }
    const Bytes request(64, 1);
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int64_t want = link.echoed + 1;
        link.client.Send(request);
        while (link.echoed < want && link.client.Connected()) link.Tick();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(BM_KcpRoundTrip)->Iterations(300)->UseRealTime();

void BM_RawUdpRoundTrip(benchmark::State& state) {
    UdpSocket a, b;
    a.Open();
    b.Open();
    a.Bind(*UdpSocket::Resolve("127.0.0.1", 0));
    b.Bind(*UdpSocket::Resolve("127.0.0.1", 0));
    a.Connect(*UdpSocket::Resolve("127.0.0.1", b.LocalPort()));
    b.Connect(*UdpSocket::Resolve("127.0.0.1", a.LocalPort()));
    const Bytes request(64, 1);
    Bytes buffer(kDatagramSize);
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        a.Send(request);
        size_t n = 0;
        while (!b.Receive(buffer, n)) {
        }
        b.Send(std::span<const uint8_t>(buffer.data(), n));
        while (!a.Receive(buffer, n)) {
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(BM_RawUdpRoundTrip)->Iterations(3000)->UseRealTime();

}  // namespace
