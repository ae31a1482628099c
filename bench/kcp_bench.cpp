// KCP core in memory, on a simulated lossy wire against the clean wire, and the KCP
// link over loopback UDP against raw UDP on the same machine in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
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

// ---- Simulated wire ----------------------------------------------------------------

// Two cores with the link's settings over a seeded wire that drops each datagram with
// probability `loss` (both directions) and delays it 15 ms plus up to `spread` ms, so
// datagrams overtake each other. The clock steps by 1 ms. Counted are the datagrams the
// sender puts on the wire, all datagrams (the receiver's acks too) and the data
// segments sent per segment delivered.
struct Traffic {
    int burst;    // messages queued every 10 ms; 0: keep twice the window queued
    size_t size;  // bytes per message
};
constexpr Traffic kTraffic[] = {
    {4, 200},    // light: a game's calls, several per datagram
    {40, 1175},  // bulk: one segment per datagram, about 4.7 MB/s
    {0, 1175},   // window: as much as the window takes
};

struct WireResult {
    double sentPerMessage = 0;
    double allPerMessage = 0;
    double pushesPerSegment = 0;
    uint32_t ms = 0;  // virtual time until the last message arrived
    bool delivered = false;
};

WireResult RunWire(double loss, uint32_t spread, Traffic traffic, int messages) {
    struct Datagram {
        uint32_t at;
        uint64_t order;
        int to;
        Bytes bytes;
    };
    std::mt19937 rng(20260101);
    std::vector<Datagram> inFlight;
    uint64_t order = 0, sent = 0, all = 0, pushes = 0;
    uint32_t now = 0;
    auto put = [&](const uint8_t* p, size_t n, int to) {
        ++all;
        if (to == 1) {
            ++sent;
            for (size_t at = 0; at + 24 <= n;) {
                pushes += p[at + 4] == 81;
                at += 24 + (p[at + 20] | p[at + 21] << 8 | p[at + 22] << 16 | static_cast<size_t>(p[at + 23]) << 24);
            }
        }
        if (std::uniform_real_distribution<double>(0, 1)(rng) < loss) return;
        const uint32_t delay = 15 + (spread ? static_cast<uint32_t>(rng() % (spread + 1)) : 0);
        inFlight.push_back({now + delay, order++, to, Bytes(p, p + n)});
    };
    Kcp a(0, [&](const uint8_t* p, size_t n) { put(p, n, 1); });
    Kcp b(0, [&](const uint8_t* p, size_t n) { put(p, n, 0); });
    Kcp* cores[2] = {&a, &b};
    for (Kcp* k : cores) {
        k->SetNoDelay(1, 10, 2, true);
        k->SetWindowSize(4096, 4096);
        k->SetMtu(1199);
    }
    const Bytes message(traffic.size, 0x5a);
    Bytes out(traffic.size);
    int queued = 0, received = 0;
    std::vector<Datagram> arriving;
    for (; received < messages && now < 3600000; ++now) {
        if (now % 10 == 0) {
            for (int i = 0; queued < messages && (traffic.burst ? i < traffic.burst : a.WaitSendCount() < 8192); ++i) {
                a.Send(message);
                ++queued;
            }
        }
        a.Update(now);
        b.Update(now);
        auto due = std::stable_partition(inFlight.begin(), inFlight.end(),
                                         [&](const Datagram& d) { return static_cast<int32_t>(now - d.at) < 0; });
        arriving.assign(std::make_move_iterator(due), std::make_move_iterator(inFlight.end()));
        inFlight.erase(due, inFlight.end());
        std::sort(arriving.begin(), arriving.end(), [](const Datagram& x, const Datagram& y) {
            return x.at != y.at ? static_cast<int32_t>(x.at - y.at) < 0 : x.order < y.order;
        });
        for (const Datagram& d : arriving) cores[d.to]->Input(d.bytes);
        while (b.Receive(out) >= 0) ++received;
    }
    WireResult r;
    r.delivered = received == messages;
    r.sentPerMessage = static_cast<double>(sent) / messages;
    r.allPerMessage = static_cast<double>(all) / messages;
    r.pushesPerSegment = static_cast<double>(pushes) / messages;  // one segment per message
    r.ms = now;
    return r;
}

constexpr int kWireMessages = 20000;

// Args: loss in percent, delay spread in ms, traffic (0 light, 1 bulk, 2 window).
// Counters: datagrams per message delivered (the sender's, all), data segments sent per
// segment, the ratios to the clean wire with the same traffic, and the virtual time the
// delivery took ("wire_ms", the throughput); "goal" is the bound
// for the ratio: 1.3 without loss, 1.5 / (1 - loss) with it.
void BM_CoreLossyWire(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    const uint32_t spread = static_cast<uint32_t>(state.range(1));
    const auto kind = static_cast<size_t>(state.range(2));
    static WireResult clean[std::size(kTraffic)];
    if (clean[kind].sentPerMessage == 0) clean[kind] = RunWire(0.0, 0, kTraffic[kind], kWireMessages);
    WireResult r;
    for (auto _ : state) {
        r = RunWire(loss, spread, kTraffic[kind], kWireMessages);
        if (!r.delivered) state.SkipWithError("not every message arrived");
    }
    state.counters["sent/msg"] = r.sentPerMessage;
    state.counters["all/msg"] = r.allPerMessage;
    state.counters["pushes/seg"] = r.pushesPerSegment;
    state.counters["sent_vs_clean"] = r.sentPerMessage / clean[kind].sentPerMessage;
    state.counters["all_vs_clean"] = r.allPerMessage / clean[kind].allPerMessage;
    state.counters["wire_ms"] = r.ms;
    state.counters["goal"] = loss == 0 ? 1.3 : 1.5 / (1.0 - loss);
}
BENCHMARK(BM_CoreLossyWire)
    ->ArgsProduct({{0}, {0, 40}, {0, 1, 2}})
    ->ArgsProduct({{10, 30}, {40}, {0, 1, 2}})
    ->ArgsProduct({{30}, {0}, {0, 1, 2}})
    ->ArgNames({"loss%", "spread_ms", "traffic"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
