// Two cores over a seeded simulated wire that loses, duplicates and reorders
// packets, on a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/kcp/kcp.h"

using namespace Norq::Platform::Kcp;

namespace {

using Bytes = std::vector<uint8_t>;

// Filled by position in the test lists, so a new member belongs at the end or every list has to
// change. loss and duplicate are probabilities from 0 to 1.
struct WireSettings {
    const char* name;
    double loss;
    double duplicate;
    uint32_t jitter;  // extra random delay: packets overtake each other
    bool congestionWindow;
    uint32_t window;
    uint32_t startTime;
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const WireSettings& c, std::ostream* os) { *os << c.name; }

class Wire {
public:
    // The generator belongs to the wire, so a given seed and the same sequence of sends repeat the
    // same losses and delays.
    Wire(const WireSettings& s, uint32_t seed) : s_(s), rng_(seed) {}

    void Send(const uint8_t* p, size_t n, uint32_t now, int to) {
        // Loss is drawn once for the packet, before duplication, so a lost packet leaves no copy
        // behind.
        if (Chance(s_.loss)) return;
        int copies = Chance(s_.duplicate) ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            // Every copy draws its own delay, so a duplicate can overtake the first one. A jitter
            // of 40 gives 15 to 54 ms; a jitter of 0 has to skip the modulo, which would divide by
            // zero.
            uint32_t delay = 15 + (s_.jitter ? static_cast<uint32_t>(rng_() % s_.jitter) : 0);
            inFlight_.push_back({now + delay, order_++, to, Bytes(p, p + n)});
        }
    }
    // Packets due by `now`, in arrival order.
    template <typename F>
    void DeliverDue(uint32_t now, F&& deliver) {
        std::vector<Packet> due;
        // The signed difference keeps the comparison right when the clock wraps: at now = 5, a
        // packet due at 0xFFFFFFFB gives 10 and is due. Packets not yet due stay in front.
        auto it = std::stable_partition(inFlight_.begin(), inFlight_.end(),
                                        [&](const Packet& p) { return static_cast<int32_t>(now - p.at) < 0; });
        // Due packets leave inFlight_ before any is delivered, because a receiver that answers
        // through Send appends to that vector and would invalidate iterators into it.
        due.assign(std::make_move_iterator(it), std::make_move_iterator(inFlight_.end()));
        inFlight_.erase(it, inFlight_.end());
        std::sort(due.begin(), due.end(), [](const Packet& x, const Packet& y) {
            // Packets due in the same millisecond go in sending order, so reordering comes from
            // the delays alone.
            return x.at != y.at ? static_cast<int32_t>(x.at - y.at) < 0 : x.order < y.order;
        });
        for (const Packet& p : due) deliver(p.to, p.bytes);
    }

private:
    struct Packet {
        uint32_t at;
        uint64_t order;
        int to;
        Bytes bytes;
    };
    bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    WireSettings s_;
    std::mt19937 rng_;
    std::vector<Packet> inFlight_;
    uint64_t order_ = 0;
};

// The content depends only on index and size, so the receiver can rebuild the expected bytes
// without storing them. The i >> 8 term breaks the repetition that i * 7 alone would show every
// 256 bytes.
Bytes Message(uint32_t index, uint32_t size) {
    Bytes m(size);
    for (uint32_t i = 0; i < size; ++i) m[i] = static_cast<uint8_t>((index * 131u) ^ (i * 7u) ^ (i >> 8));
    return m;
}

class KcpLossyWire : public ::testing::TestWithParam<WireSettings> {};

TEST_P(KcpLossyWire, EveryMessageArrivesOnceInOrderIntactBothWays) {
    const WireSettings& s = GetParam();
    Wire wire(s, 20260101);
    uint32_t now = s.startTime;
    Kcp* cores[2] = {};
    // now is captured by reference, so a packet is stamped with the tick in which the core emits
    // it. The last argument is the index of the receiver in cores.
    Kcp a(0x5EED, [&](const uint8_t* p, size_t n) {
        EXPECT_LE(n, 1199u);
        wire.Send(p, n, now, 1);
    });
    Kcp b(0x5EED, [&](const uint8_t* p, size_t n) { wire.Send(p, n, now, 0); });
    cores[0] = &a;
    cores[1] = &b;
    for (Kcp* k : cores) {
        // The fourth argument switches congestion control off, hence the negation.
        k->SetNoDelay(1, 10, 2, !s.congestionWindow);
        k->SetWindowSize(s.window, s.window);
        k->SetMtu(1199);
    }

    std::mt19937 sizes(7);
    const uint32_t largest = a.MaxMessageSize();
    std::vector<uint32_t> plan;
    for (uint32_t size : {0u, 1u, 1174u, 1175u, 1176u, largest}) plan.push_back(std::min(size, largest));
    // Every fiftieth message may reach 39999 bytes and so spans many segments; the others stay
    // below 3000.
    for (int i = 0; i < 400; ++i) plan.push_back(sizes() % (i % 50 == 0 ? 40000 : 3000));

    // Both directions carry the same plan; each side sends in bursts as the wait count allows.
    size_t sent[2] = {0, 0};
    size_t received[2] = {0, 0};
    Bytes buffer(largest);
    // The tick limit turns a stalled transfer into failed counts after the loop, not an endless
    // run.
    for (int tick = 0; tick < 200000 && (received[0] < plan.size() || received[1] < plan.size()); ++tick) {
        now += 10;
        for (int side = 0; side < 2; ++side) {
            Kcp& k = *cores[side];
            // WaitSendCount counts segments, not messages, so the last message accepted may push
            // it past twice the window.
            while (sent[side] < plan.size() && k.WaitSendCount() < 2 * s.window) {
                ASSERT_EQ(k.Send(Message(static_cast<uint32_t>(sent[side]), plan[sent[side]])), kKcpOk);
                ++sent[side];
            }
            k.Update(now);
        }
        wire.DeliverDue(now, [&](int to, const Bytes& packet) { EXPECT_EQ(cores[to]->Input(packet), kKcpOk); });
        for (int side = 0; side < 2; ++side) {
            Kcp& k = *cores[side];
            // Zero is a valid length, as the plan contains an empty message; only a negative
            // result ends the reading.
            for (int n; (n = k.Receive(buffer)) >= 0;) {
                size_t index = received[side]++;
                ASSERT_LT(index, plan.size()) << "a message arrived twice";
                ASSERT_EQ(static_cast<uint32_t>(n), plan[index]) << "message " << index;
                ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + n,
                                       Message(static_cast<uint32_t>(index), plan[index]).begin()))
                    << "message " << index << " corrupted";
            }
        }
    }
    EXPECT_EQ(received[0], plan.size());
    EXPECT_EQ(received[1], plan.size());
    EXPECT_FALSE(a.IsDeadLink());
    EXPECT_FALSE(b.IsDeadLink());
}

// clock_wraps starts 5256 ms before the 32-bit clock returns to zero, so the wrap comes at tick
// 526.
INSTANTIATE_TEST_SUITE_P(
    Wires, KcpLossyWire,
    ::testing::Values(WireSettings{"clean", 0.0, 0.0, 0, false, 4096, 0},
                      WireSettings{"loss10", 0.10, 0.05, 40, false, 4096, 0},
                      WireSettings{"loss30", 0.30, 0.10, 60, false, 4096, 0},
                      WireSettings{"loss30_small_window", 0.30, 0.10, 60, false, 256, 0},
                      WireSettings{"loss10_congestion_window", 0.10, 0.05, 40, true, 256, 0},
                      WireSettings{"clock_wraps", 0.10, 0.05, 40, false, 256, 0xFFFFFF00u - 5000}),
    [](const ::testing::TestParamInfo<WireSettings>& info) { return std::string(info.param.name); });

// A path that only reorders (delays of 15 to 55 ms, nothing lost): once an
// acknowledgement shows a resend was needless, late segments are no longer resent.
TEST(KcpReorderingWire, LateSegmentsAreNotResentOnceThePathShowsItReorders) {
    Wire wire(WireSettings{"reorder", 0.0, 0.0, 41, false, 4096, 0}, 20260101);
    uint32_t now = 0;
    // Counts each push segment put on the wire, resends included, so dividing by the message count
    // gives the cost per message.
    size_t pushes = 0;
    Kcp a(0, [&](const uint8_t* p, size_t n) {
        for (size_t at = 0; at + kSegmentHeaderSize <= n;) {
            pushes += p[at + 4] == static_cast<uint8_t>(KcpCommand::Push);
            // The top byte is widened before its shift; shifted by 24 as an int, a value of 128 or
            // more would reach the sign bit.
            at += kSegmentHeaderSize + (p[at + 20] | p[at + 21] << 8 | p[at + 22] << 16 |
                                        static_cast<size_t>(p[at + 23]) << 24);
        }
        wire.Send(p, n, now, 1);
    });
    Kcp b(0, [&](const uint8_t* p, size_t n) { wire.Send(p, n, now, 0); });
    Kcp* cores[2] = {&a, &b};
    for (Kcp* k : cores) {
        k->SetNoDelay(1, 10, 2, true);
        k->SetWindowSize(4096, 4096);
        k->SetMtu(1199);
    }
    constexpr int kMessages = 4000;
    const Bytes message(a.Mss(), 0x5a);  // one segment each
    Bytes buffer(a.Mss());
    int queued = 0, received = 0;
    // Time advances by 1 ms so that delays differing by a millisecond matter, while new messages
    // come every 10 ms. At 40 per batch, all 4000 are queued by 990 ms.
    for (; received < kMessages && now < 600000; ++now) {
        if (now % 10 == 0) {
            for (int i = 0; i < 40 && queued < kMessages; ++i, ++queued) ASSERT_EQ(a.Send(message), kKcpOk);
        }
        a.Update(now);
        b.Update(now);
        wire.DeliverDue(now, [&](int to, const Bytes& packet) { EXPECT_EQ(cores[to]->Input(packet), kKcpOk); });
        while (b.Receive(buffer) >= 0) ++received;
    }
    ASSERT_EQ(received, kMessages);
    // Allows at most 5200 pushes for the 4000 messages.
    EXPECT_LE(static_cast<double>(pushes) / kMessages, 1.3);
}

// Random damage to real packets must be rejected or absorbed, never crash the core.
TEST(KcpInputRobustness, MutatedAndRandomPacketsNeverBreakTheCore) {
    std::vector<Bytes> captured;
    Kcp a(1, [&](const uint8_t* p, size_t n) { captured.emplace_back(p, p + n); });
    a.SetNoDelay(1, 10, 2, true);
    a.SetMtu(1199);
    for (int i = 0; i < 30; ++i) a.Send(Message(i, 100 + 97 * i));
    a.Update(0);
    ASSERT_FALSE(captured.empty());

    Kcp b(1, [](const uint8_t*, size_t) {});
    b.SetNoDelay(1, 10, 2, true);
    std::mt19937 rng(99);
    Bytes out(1 << 20);
    for (int i = 0; i < 20000; ++i) {
        // Edits a copy, so the captured packets stay intact as starting points for later rounds.
        Bytes packet = captured[rng() % captured.size()];
        int edits = 1 + rng() % 4;
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 3) {
                case 0: packet[rng() % packet.size()] = static_cast<uint8_t>(rng()); break;
                case 1: packet.resize(rng() % (packet.size() + 1)); break;
                default: packet.push_back(static_cast<uint8_t>(rng())); break;
            }
            // The next edit might take a remainder by the packet size, which must not be zero.
            if (packet.empty()) break;
        }
        // Every fifth packet is replaced by 0 to 199 random bytes, with nothing left of the
        // captured one.
        if (i % 5 == 0) {
            packet.resize(rng() % 200);
            for (auto& byte : packet) byte = static_cast<uint8_t>(rng());
        }
        int result = b.Input(packet);
        EXPECT_LE(result, kKcpOk);
        b.Update(static_cast<uint32_t>(i));
        // Reads out whatever was accepted, so unread messages do not fill the window and stop
        // later packets from getting far.
        while (b.Receive(out) >= 0) {
        }
    }
}

}  // namespace
