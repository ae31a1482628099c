// Messages per second through a KService client-server pair over the in-memory wire,
// against two bare KCP cores with the same settings wired directly, with the same
// messages and the same pass loop in the same run. Both report the heap allocations
// per message once connected.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "network/tessel/k_service.h"
#include "network/tessel/memory_wire.h"
#include "platform/kcp/kcp.h"

// Counting replacements of the global allocation functions. g++ 12 takes the library's
// inlined sized deletes of memory from this new for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Three setups push batches of equal-sized messages one way and count arrivals of the right
// length: a service pair, two cores joined by reused buffers, and two cores joined by wire
// sockets. Each runs 20 untimed rounds, then snapshots the allocation and received counters,
// zeroes its pass count and repeats the same batch in the timed loop. Report turns the differences
// into per-message and per-batch figures. Simulated time advances by 10 in each pass, so the loops
// measure processing work and not waiting.
size_t g_allocations = 0;
}

void* operator new(size_t size) {
    // Counts calls, not bytes, for the whole process, so a benchmark must subtract a snapshot to
    // get its own share.
    ++g_allocations;
    // malloc(0) may return null, which would look like a failure here, so a zero-size request
    // takes one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace Tessel::Transport;
using Norq::Platform::Kcp::Kcp;
using Bytes = std::vector<uint8_t>;

constexpr int kBatch = 200;  // within the 256-segment window

void Report(benchmark::State& state, int64_t messages, size_t allocations, size_t size, int64_t passes) {
    // Scales passes to one batch: 30 passes for 2000 messages give 30 * 200 / 2000 = 3. The
    // fallback to 1 avoids dividing by zero when nothing arrived.
    state.counters["passes/batch"] = static_cast<double>(passes) * kBatch / static_cast<double>(messages ? messages : 1);
    state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.counters["allocs/msg"] = static_cast<double>(allocations) / static_cast<double>(messages ? messages : 1);
    state.SetBytesProcessed(messages * static_cast<int64_t>(size));
}

void BM_KServicePair(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    MemoryWire wire;
    // Both services take their sockets and clock from the same wire, so a single Advance moves
    // time for both ends.
    auto make = [&](const IPAddress& host) {
        KService::Settings settings;
        settings.SocketFactory = wire.Host(host);
        settings.Clock = wire.Clock();
        return std::make_shared<KService>(std::move(settings));
    };
    auto server = make(IPAddress(10, 0, 0, 1));
    auto client = make(IPAddress(10, 0, 0, 2));
    int64_t received = 0;
    // The comparison adds 1 or 0: a message of another length isn't counted, and the loops waiting
    // for a full batch would keep running.
    server->DataCallback = [&](uint32_t, std::span<const uint8_t> m) { received += m.size() == size; };
    const IPEndPoint at(IPAddress(10, 0, 0, 1), 7000);
    server->StartServer(at);
    // No pass has run yet when the first warm-up batch is sent, so the cost of setting up the
    // connection falls in the untimed rounds.
    const uint32_t id = client->Connect(at);
    const Bytes message(size, 0x5A);
    int64_t passes = 0;
    auto pass = [&] {
        ++passes;
        wire.Advance(10);
        client->LateUpdate();
        server->LateUpdate();
    };
    // Connected, and every buffer grown once.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < kBatch; ++i) client->Send(id, message, 1);
        // The previous batch has fully arrived by now, so the current count plus 200 marks the end
        // of this one.
        const int64_t want = received + kBatch;
        while (received < want) pass();
    }
    // Taken after the warm-up, so allocations for setup and first buffer growth stay out of
    // allocs/msg.
    const size_t allocationsBefore = g_allocations;
    const int64_t start = received;
    passes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) client->Send(id, message, 1);
        const int64_t want = received + kBatch;
        while (received < want) pass();
    }
    Report(state, received - start, g_allocations - allocationsBefore, size, passes);
}
BENCHMARK(BM_KServicePair)->Arg(16)->Arg(1000)->Arg(4000);

void BM_BareKcpCores(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<Bytes> toB, toA;
    size_t nToB = 0, nToA = 0;
    // Packets go through reused buffers, as the wire's do.
    auto keep = [](std::vector<Bytes>& queue, size_t& n, const uint8_t* p, size_t count) {
        // Resetting the count leaves the buffers and their capacity in place. After a pass with
        // five packets, the next five reuse them and only a sixth adds a buffer.
        if (n == queue.size()) queue.emplace_back();
        queue[n++].assign(p, p + count);
    };
    // Output is only copied and queued here; the other core gets it later in the pass, after
    // Update has returned. Both cores need the same conversation number, or Input would reject the
    // packets.
    Kcp a(7, [&](const uint8_t* p, size_t n) { keep(toB, nToB, p, n); });
    Kcp b(7, [&](const uint8_t* p, size_t n) { keep(toA, nToA, p, n); });
    for (Kcp* k : {&a, &b}) {
        // The interval of 10 equals the time step of a pass, so each Update is due to flush. With
        // congestion control off, the window sizes set next are what limit sending.
        k->SetNoDelay(1, 10, 2, true);
        k->SetWindowSize(256, 256);
        // KCP's 24-byte segment header leaves 1171 bytes for data: a 1000-byte message fits one
        // segment, a 4000-byte one needs four, so that batch makes 800 segments.
        k->SetMtu(1195);
        k->SetDeadLink(40);
    }
    Bytes out(size);
    int64_t received = 0;
    uint32_t now = 0;
    int64_t passes = 0;
    auto pass = [&] {
        ++passes;
        now += 10;
        a.Update(now);
        for (size_t i = 0; i < nToB; ++i) b.Input(toB[i]);
        nToB = 0;
        // One pass can complete several messages, so reading goes on until PeekSize turns
        // negative, meaning no whole message is waiting.
        for (int n = b.PeekSize(); n >= 0; n = b.PeekSize()) {
            if (out.size() < static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
            received += b.Receive(out) == static_cast<int>(size);
        }
        // Runs after the reads so that b's acknowledgements leave in this pass; a takes them in
        // below, which frees its send window before its next Update.
        b.Update(now);
        for (size_t i = 0; i < nToA; ++i) a.Input(toA[i]);
        nToA = 0;
    };
    const Bytes message(size, 0x5A);
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < kBatch; ++i) a.Send(message);
        const int64_t want = received + kBatch;
        while (received < want) pass();
    }
    const size_t allocationsBefore = g_allocations;
    const int64_t start = received;
    passes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) a.Send(message);
        const int64_t want = received + kBatch;
        while (received < want) pass();
    }
    Report(state, received - start, g_allocations - allocationsBefore, size, passes);
}
BENCHMARK(BM_BareKcpCores)->Arg(16)->Arg(1000)->Arg(4000);

// The bare cores again, their packets behind the same 5-byte header through the wire's
// sockets: what the wire itself (the kernel's part) costs, apart from the service.
void BM_BareKcpCoresOverWire(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    MemoryWire wire;
    const IPEndPoint atA(IPAddress(10, 0, 0, 1), 7000), atB(IPAddress(10, 0, 0, 2), 7000);
    // Host returns a socket factory, and the second call opens the socket. The send callbacks
    // below hold these sockets by reference.
    auto sa = wire.Host(atA.Address())();
    auto sb = wire.Host(atB.Address())();
    sa->Bind(atA);
    sb->Bind(atB);
    const uint8_t header[5] = {4, 7, 0, 0, 0};
    Kcp a(7, [&](const uint8_t* p, size_t n) { sa->SendTo(header, std::span<const uint8_t>(p, n), atB); });
    Kcp b(7, [&](const uint8_t* p, size_t n) { sb->SendTo(header, std::span<const uint8_t>(p, n), atA); });
    for (Kcp* k : {&a, &b}) {
        k->SetNoDelay(1, 10, 2, true);
        k->SetWindowSize(256, 256);
        k->SetMtu(1195);
        k->SetDeadLink(40);
    }
    // 1200 bytes hold the largest datagram: the 1195-byte MTU plus the 5-byte header.
    Bytes out(size), datagram(1200);
    int64_t received = 0;
    uint32_t now = 0;
    int64_t passes = 0;
    // Empties the socket and passes on each datagram without its header, so 1200 received bytes
    // become 1195 of input. It relies on both send callbacks putting the five bytes in front.
    auto drain = [&](IDatagramSocket& socket, Kcp& core) {
        size_t n = 0;
        IPEndPoint from(IPAddress::Any, 0);
        while (socket.ReceiveFrom(datagram, n, from)) core.Input(std::span<const uint8_t>(datagram.data() + 5, n - 5));
    };
    auto pass = [&] {
        ++passes;
        now += 10;
        a.Update(now);
        // a sends to atB, where sb is bound, so b reads from sb; the return path below is the
        // mirror image.
        drain(*sb, b);
        for (int n = b.PeekSize(); n >= 0; n = b.PeekSize()) {
            if (out.size() < static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
            received += b.Receive(out) == static_cast<int>(size);
        }
        b.Update(now);
        drain(*sa, a);
    };
    const Bytes message(size, 0x5A);
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < kBatch; ++i) a.Send(message);
        const int64_t want = received + kBatch;
        while (received < want) pass();
    }
    const size_t allocationsBefore = g_allocations;
    const int64_t start = received;
    passes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) a.Send(message);
        const int64_t want = received + kBatch;
        while (received < want) pass();
    }
    Report(state, received - start, g_allocations - allocationsBefore, size, passes);
}
BENCHMARK(BM_BareKcpCoresOverWire)->Arg(16)->Arg(1000)->Arg(4000);

}  // namespace
