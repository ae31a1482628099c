/*
 * Drives the core on a virtual clock and checks the exact bytes it emits, the codes it returns and
 * the moments at which it sends. Input packets are either built byte by byte by PutSegment or
 * produced by a second core, and Parse turns emitted packets back into header fields. Nothing
 * reaches a peer by itself: output callbacks only queue packets, and a test delivers, drops or
 * holds them before the next Update. Because acknowledgements leave on Update or Flush, the order
 * of Send, Update and delivery inside a tick decides what each side knows, and several tests
 * depend on that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/kcp/kcp.h"

using namespace Norq::Platform::Kcp;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Hand-written segment bytes, straight from the header layout.
void PutSegment(Bytes& out, uint32_t conv, uint8_t cmd, uint8_t frg, uint16_t wnd, uint32_t ts, uint32_t sn,
                uint32_t una, const Bytes& data, int64_t lenOverride = -1) {
    // Header integers go out least significant byte first whatever the host's byte order, so 1000
    // becomes e8 03 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u32(conv);
    out.push_back(cmd);
    out.push_back(frg);
    out.push_back(static_cast<uint8_t>(wnd));
    out.push_back(static_cast<uint8_t>(wnd >> 8));
    u32(ts);
    u32(sn);
    u32(una);
    // An override of zero or more lets the header claim a length that differs from the data that
    // follows, which the rejection cases need; -1 writes the true size.
    u32(lenOverride >= 0 ? static_cast<uint32_t>(lenOverride) : static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Parse fills this by position, so the member order has to match the order of its initializers.
// The conversation number is left out.
struct Segment {
    uint8_t cmd, frg;
    uint16_t wnd;
    uint32_t ts, sn, una, len;
};

std::vector<Segment> Parse(const Bytes& packet) {
    std::vector<Segment> segs;
    auto u32 = [&](size_t at) {
        return uint32_t(packet[at]) | uint32_t(packet[at + 1]) << 8 | uint32_t(packet[at + 2]) << 16 |
               uint32_t(packet[at + 3]) << 24;
    };
    // Walks header by header and stops when fewer than 24 bytes remain. The length field is
    // believed without a check against the packet's end, so this suits output of the core and not
    // the damaged packets the rejection test builds.
    for (size_t at = 0; at + 24 <= packet.size();) {
        Segment s{packet[at + 4], packet[at + 5], uint16_t(packet[at + 6] | packet[at + 7] << 8),
                  u32(at + 8),    u32(at + 12),   u32(at + 16),
                  u32(at + 20)};
        segs.push_back(s);
        at += 24 + s.len;
    }
    return segs;
}

// Two cores joined by a wire the test controls packet by packet.
struct Pair {
    // The callbacks below capture this, so a Pair has to stay where it was constructed: a copy's
    // cores would still write into the queues of the first object.
    std::deque<Bytes> toB, toA;
    Kcp a{7, [this](const uint8_t* p, size_t n) { toB.emplace_back(p, p + n); }};
    Kcp b{7, [this](const uint8_t* p, size_t n) { toA.emplace_back(p, p + n); }};
    uint32_t now = 0;

    // The default MTU of 1199 leaves 1199 - 24 = 1175 data bytes per segment. Both cores get equal
    // settings; a test that needs unequal windows has to wire its own cores.
    Pair(uint32_t mtu = 1199, uint32_t window = 4096) {
        for (Kcp* k : {&a, &b}) {
            k->SetNoDelay(1, 10, 2, true);
            k->SetWindowSize(window, window);
            k->SetMtu(mtu);
        }
    }
    // Both loops look at the queue again on each pass, so a packet added during delivery would go
    // too. Each Input has to succeed, hence only intact packets belong in the queues.
    void Deliver() {
        for (; !toB.empty(); toB.pop_front()) EXPECT_EQ(b.Input(toB.front()), kKcpOk);
        for (; !toA.empty(); toA.pop_front()) EXPECT_EQ(a.Input(toA.front()), kKcpOk);
    }
    // Both cores update before anything is delivered. Data that a sends in this step is therefore
    // acknowledged only by b's Update in the next step, and that same step hands the
    // acknowledgement to a.
    void Step(uint32_t ms = 10) {
        now += ms;
        a.Update(now);
        b.Update(now);
        Deliver();
    }
};

// Sizes the buffer from PeekSize, so Receive has room for exactly one whole message. An empty
// result stands both for no message and for a message of zero bytes.
Bytes ReceiveOne(Kcp& k) {
    int size = k.PeekSize();
    if (size < 0) return {};
    Bytes out(size);
    EXPECT_EQ(k.Receive(out), size);
    return out;
}

TEST(KcpWire, PushSegmentBytesFollowTheHeaderLayout) {
    std::vector<Bytes> out;
    Kcp k(0x11223344, [&](const uint8_t* p, size_t n) { out.emplace_back(p, p + n); });
    k.SetNoDelay(1, 10, 2, true);
    // The second argument is the receive window, and it is the one advertised in the header: 128
    // appears as 80 00.
    k.SetWindowSize(32, 128);
    ASSERT_EQ(k.Send(Text("abc")), kKcpOk);
    k.Update(1000);
    ASSERT_EQ(out.size(), 1u);
    const Bytes expected = {0x44, 0x33, 0x22, 0x11,  // conversation
                            81,   0,                 // push, last fragment
                            0x80, 0x00,              // window 128
                            0xe8, 0x03, 0x00, 0x00,  // ts 1000
                            0,    0,    0,    0,     // sn
                            0,    0,    0,    0,     // una
                            3,    0,    0,    0,     // length
                            'a',  'b',  'c'};
    EXPECT_EQ(out[0], expected);
}

TEST(KcpWire, AckEchoesTimestampAndCarriesUnaAndFreeWindow) {
    std::vector<Bytes> out;
    Kcp k(0x11223344, [&](const uint8_t* p, size_t n) { out.emplace_back(p, p + n); });
    k.SetWindowSize(32, 128);
    Bytes packet;
    // The window field 0x0100 is the sender's own free space, which Input stores as the remote
    // window of 256 before any Update runs.
    PutSegment(packet, 0x11223344, 81, 0, 0x0100, 0x01020304, 0, 0, Text("hi"));
    ASSERT_EQ(k.Input(packet), kKcpOk);
    EXPECT_EQ(k.RemoteWindow(), 256u);
    // The acknowledgement waits for this Update. The message is still unread at that point, so it
    // takes one of the 128 places and 127 is advertised; reading it first would change the
    // expected bytes.
    k.Update(5000);
    ASSERT_EQ(out.size(), 1u);
    const Bytes expected = {0x44, 0x33, 0x22, 0x11, 82, 0, 127, 0,  // ack, window 128 - 1 queued
                            0x04, 0x03, 0x02, 0x01,                 // the push's ts
                            0,    0,    0,    0,                    // its sn
                            1,    0,    0,    0,                    // una: next expected
                            0,    0,    0,    0};
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(ReceiveOne(k), Text("hi"));
}

TEST(KcpWire, FragmentsCountDownAndReassembleFromOnePacket) {
    Kcp k(5, [](const uint8_t*, size_t) {});
    Bytes packet;
    // frg counts the fragments still to follow, so 2, 1, 0 make one message. The middle one is
    // empty and must still take its place: 2 + 0 + 2 = 4 bytes.
    PutSegment(packet, 5, 81, 2, 128, 0, 0, 0, Text("ab"));
    PutSegment(packet, 5, 81, 1, 128, 0, 1, 0, Text(""));
    PutSegment(packet, 5, 81, 0, 128, 0, 2, 0, Text("cd"));
    ASSERT_EQ(k.Input(packet), kKcpOk);
    EXPECT_EQ(k.PeekSize(), 4);
    // A buffer one byte short is refused without consuming the message, which the full read right
    // after it proves.
    std::vector<uint8_t> small(3);
    EXPECT_EQ(k.Receive(small), kKcpBufferTooSmall);
    EXPECT_EQ(ReceiveOne(k), Text("abcd"));
    EXPECT_EQ(k.PeekSize(), kKcpEmpty);
}

TEST(KcpWire, InputRejectsWhatDoesNotFitAndAppliesNothing) {
    struct Case {
        const char* name;
        Bytes packet;
        int result;
    };
    // Time stamp and sn stay 0 and the advertised window is 64, so a remote window still at 128
    // afterwards shows that the header was not applied.
    auto seg = [](uint32_t conv, uint8_t cmd, uint8_t frg, uint32_t una, const Bytes& data, int64_t len = -1) {
        Bytes b;
        PutSegment(b, conv, cmd, frg, 64, 0, 0, una, data, len);
        return b;
    };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes good = seg(9, 81, 0, 0, Text("x"));
    // Each packet breaks one rule. In the case near 2^32, adding the 24 header bytes in 32 bits
    // would wrap 0xFFFFFFF0 to 8 and make the length look small. Fragment number 128 would need
    // 129 segments, one more than the receive window of 128 set below. The last case begins with a
    // valid segment, so it fails if the core applies segments before it has checked the whole
    // packet.
    std::vector<Case> cases = {
        {"shorter than a header", Bytes(23, 0), kKcpTruncated},
        {"empty", Bytes{}, kKcpTruncated},
        {"length past the end", seg(9, 81, 0, 0, Text("abc"), 4), kKcpTruncated},
        {"length near 2^32", seg(9, 81, 0, 0, Text("abc"), 0xFFFFFFF0), kKcpTruncated},
        {"trailing bytes", join(good, Bytes(10, 0)), kKcpTruncated},
        {"other conversation", seg(10, 81, 0, 0, Text("x")), kKcpConversation},
        {"unknown command", seg(9, 80, 0, 0, Text("")), kKcpCommand},
        {"fragment beyond the window", seg(9, 81, 128, 0, Text("x")), kKcpBadField},
        {"ack with data", seg(9, 82, 0, 0, Text("x")), kKcpBadField},
        {"una ahead of anything sent", seg(9, 81, 0, 1, Text("x")), kKcpBadField},
        {"good segment then a bad one", join(good, seg(9, 99, 0, 0, Text(""))), kKcpCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int outputs = 0;
        Kcp k(9, [&](const uint8_t*, size_t) { ++outputs; });
        k.SetWindowSize(32, 128);
        EXPECT_EQ(k.Input(c.packet), c.result);
        // An accepted push would be acknowledged on this Update, so silence here shows that not
        // even the valid first segment left a trace.
        k.Update(100);
        EXPECT_EQ(outputs, 0) << "nothing to acknowledge";
        EXPECT_EQ(k.PeekSize(), kKcpEmpty);
        EXPECT_EQ(k.ReceiveBufferCount(), 0u);
        EXPECT_EQ(k.RemoteWindow(), 128u) << "window field not applied";
    }
}

TEST(KcpWire, FragmentSizesAroundTheMss) {
    Pair p;
    const uint32_t mss = p.a.Mss();
    ASSERT_EQ(mss, 1175u);
    ASSERT_EQ(p.a.MaxMessageSize(), 254u * 1175u);
    const uint32_t largest = p.a.MaxMessageSize();
    // The sizes sit on both sides of each split: nothing, one byte, around one full segment, two
    // full segments and the largest message of 254 segments.
    for (uint32_t size : {0u, 1u, mss - 1, mss, mss + 1, 2 * mss, largest}) {
        SCOPED_TRACE(size);
        Bytes msg(size);
        for (uint32_t i = 0; i < size; ++i) msg[i] = static_cast<uint8_t>(i * 31 + size);
        ASSERT_EQ(p.a.Send(msg), kKcpOk);
        // Rounds up, except that an empty message still takes one segment. With an mss of 1175, a
        // size of 1176 gives (1176 + 1174) / 1175 = 2.
        const size_t expected = size <= mss ? 1 : (size + mss - 1) / mss;
        EXPECT_EQ(p.a.SendQueueCount(), expected);
        // The fragments leave in order, numbered down to 0.
        p.now += 10;
        // Only a is updated, so its packets stay in toB and can be inspected before delivery.
        p.a.Update(p.now);
        std::vector<Segment> pushes;
        for (const Bytes& packet : p.toB) {
            EXPECT_LE(packet.size(), 1199u);
            for (const Segment& s : Parse(packet)) pushes.push_back(s);
        }
        ASSERT_EQ(pushes.size(), expected);
        for (size_t i = 0; i < pushes.size(); ++i) {
            EXPECT_EQ(pushes[i].frg, expected - 1 - i);
            EXPECT_LE(pushes[i].len, mss);
        }
        // Delivery gives b the data; the Step after it makes b flush its acknowledgements and
        // hands them to a. Without that Step the wait count would not be back at zero.
        p.Deliver();
        p.Step();
        EXPECT_EQ(ReceiveOne(p.b), msg);
        EXPECT_EQ(p.a.WaitSendCount(), 0u);
    }
    // One byte too many refuses the message as a whole: no leading fragments remain queued.
    EXPECT_EQ(p.a.Send(Bytes(largest + 1)), kKcpTooLarge);
    EXPECT_EQ(p.a.SendQueueCount(), 0u);
}

// The expected values follow mss * min(window - 1, 254). A window of 32 allows 31 * 100 = 3100
// bytes, while windows of 255 and 256 both end at 254 segments.
TEST(KcpWire, MaxMessageSizeFollowsTheReceiveWindow) {
    EXPECT_EQ(Kcp::MaxMessageSize(1175, 4096), 298450u);  // kind byte + 298,449 content bytes
    EXPECT_EQ(Kcp::MaxMessageSize(1171, 256), 297434u);
    EXPECT_EQ(Kcp::MaxMessageSize(1171, 255), 297434u);
    EXPECT_EQ(Kcp::MaxMessageSize(100, 32), 3100u);
    Kcp k(1, [](const uint8_t*, size_t) {});
    k.SetMtu(124);
    k.SetWindowSize(32, 32);
    EXPECT_EQ(k.Send(Bytes(3100)), kKcpOk);
    EXPECT_EQ(k.Send(Bytes(3101)), kKcpTooLarge);
}

TEST(KcpSettings, IntervalIsHeldBetween10And5000AndMtuNeedsRoom) {
    Kcp k(1, [](const uint8_t*, size_t) {});
    // Values outside the range are pulled to the nearer bound and not refused: 1 becomes 10 and
    // 100000 becomes 5000.
    for (auto [asked, held] : std::vector<std::pair<int, uint32_t>>{{1, 10}, {10, 10}, {77, 77}, {5000, 5000},
                                                                    {100000, 5000}}) {
        k.SetNoDelay(1, asked, 2, true);
        EXPECT_EQ(k.Interval(), held) << asked;
    }
    // An MTU of 24 holds the header and no data, so it is refused and the earlier 1400 stays. At
    // 25 one data byte fits.
    EXPECT_FALSE(k.SetMtu(24));
    EXPECT_EQ(k.Mtu(), 1400u);
    EXPECT_TRUE(k.SetMtu(25));
    EXPECT_EQ(k.Mss(), 1u);
    // Segments cut for one mss never go out in packets of a smaller MTU.
    EXPECT_TRUE(k.SetMtu(1400));
    // 1376 bytes fill a segment for MTU 1400. While it is queued, a smaller MTU has to be refused,
    // because the segment would no longer fit in one packet.
    k.Send(Bytes(1376));
    EXPECT_FALSE(k.SetMtu(1199));
    EXPECT_EQ(k.Mtu(), 1400u);
}

TEST(KcpRetransmit, FastResendAfterTwoSkippingAcks) {
    Pair p;
    // Looks only at packets not yet delivered, so it has to be called between a's Update and
    // Deliver, which empties the queue.
    auto pushedSn0 = [&] {
        for (const Bytes& packet : p.toB)
            for (const Segment& s : Parse(packet))
                if (s.cmd == 81 && s.sn == 0) return true;
        return false;
    };
    p.a.Send(Text("m0"));
    p.a.Update(p.now);
    ASSERT_TRUE(pushedSn0());
    p.toB.clear();  // the first transmission is lost
    // b acknowledges each message one tick after it arrives.
    for (const char* m : {"m1", "m2", "m3"}) {
        p.now += 10;
        p.a.Send(Text(m));
        p.a.Update(p.now);
        EXPECT_FALSE(pushedSn0());
        p.b.Update(p.now);
        p.Deliver();
    }
    p.now += 10;
    p.a.Update(p.now);  // 40 ms, two acks past sn 0: far before the 200 ms resend time-out
    EXPECT_TRUE(pushedSn0());
    p.Deliver();
    p.Step();
    // b had to hold m1 to m3 back until sn 0 arrived, and now releases all four in sending order.
    EXPECT_EQ(ReceiveOne(p.b), Text("m0"));
    EXPECT_EQ(ReceiveOne(p.b), Text("m1"));
    EXPECT_EQ(ReceiveOne(p.b), Text("m2"));
    EXPECT_EQ(ReceiveOne(p.b), Text("m3"));
}

// A segment counts a skip only for an acknowledged segment sent after its own last
// transmission: acks still arriving for segments sent before a fast resend say nothing
// about the resent copy and must not resend it again.
TEST(KcpRetransmit, AcksOfSegmentsSentBeforeAFastResendDoNotRearmIt) {
    Pair p;
    const uint32_t mss = p.a.Mss();
    auto pushesOfSn0 = [&] {
        int n = 0;
        for (const Bytes& packet : p.toB)
            for (const Segment& s : Parse(packet)) n += s.cmd == 81 && s.sn == 0;
        return n;
    };
    // Each message fills a packet, so the wire drops or holds back one segment at a time.
    auto sendFull = [&](uint8_t tag) { p.a.Send(Bytes(mss, tag)); };
    sendFull(0);
    p.a.Update(p.now);
    p.toB.clear();  // sn 0 is lost
    p.now += 10;
    for (uint8_t i = 1; i < 5; ++i) sendFull(i);
    p.a.Update(p.now);
    ASSERT_EQ(p.toB.size(), 4u);
    std::deque<Bytes> held(p.toB.begin(), p.toB.end());
    p.toB.clear();
    // b acknowledges the given held segments, one ack packet each, then a flushes.
    auto ackAndFlush = [&](int count) {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(p.b.Input(held.front()), kKcpOk);
            held.pop_front();
            // Flushing after each Input gives every segment its own acknowledgement packet; one
            // flush at the end would let several share a packet.
            p.b.Flush();
            for (; !p.toA.empty(); p.toA.pop_front()) EXPECT_EQ(p.a.Input(p.toA.front()), kKcpOk);
        }
        // The clock moves on before a updates, so a resend gets a later time stamp than the
        // segments just acknowledged. The test needs that difference to tell old segments from new
        // ones.
        p.now += 10;
        p.b.Update(p.now);
        p.toA.clear();
        p.a.Update(p.now);
    };
    // b has had no Update so far in this test; this one gives it the current time before
    // ackAndFlush calls Flush.
    p.b.Update(p.now);
    // sn 1 to 4 left at 10 ms; the two skips cause the resend at 20 ms.
    ackAndFlush(2);  // sn 1 and 2: two skips
    EXPECT_EQ(pushesOfSn0(), 1) << "fast resend";
    p.toB.clear();  // the resent copy is lost too
    sendFull(5);
    sendFull(6);
    ackAndFlush(2);  // sn 3 and 4, sent before the resend: no skips; sn 5 and 6 go out
    EXPECT_EQ(pushesOfSn0(), 0) << "re-armed by acks older than the resend";
    // The two packets waiting now are sn 5 and 6, sent at 30 ms and so after the resend at 20 ms.
    // Their acknowledgements do count as skips.
    held.assign(p.toB.begin(), p.toB.end());
    p.toB.clear();
    ackAndFlush(2);  // sn 5 and 6, sent after the resend: two skips
    EXPECT_EQ(pushesOfSn0(), 1);
    p.Deliver();
    p.Step();
    for (uint8_t i = 0; i < 7; ++i) EXPECT_EQ(ReceiveOne(p.b), Bytes(mss, i)) << int(i);
}

TEST(KcpRetransmit, TotalLossReachesTheDeadLinkAtTheSetTransmissionCount) {
    uint32_t transmissions = 0;
    Kcp k(0, [&](const uint8_t* p, size_t n) {
        for (const Segment& s : Parse(Bytes(p, p + n)))
            if (s.cmd == 81) ++transmissions;
    });
    k.SetNoDelay(1, 10, 2, true);
    k.SetDeadLink(40);
    k.Send(Text("lost"));
    uint32_t now = 0;
    k.Update(now);
    // The cap of 100 ends the loop even if the link is never declared dead. The check inside
    // demands that the Update which sends transmission 40 also sets the dead state.
    while (!k.IsDeadLink() && transmissions < 100) {
        EXPECT_LT(transmissions, 40u);
        // Jumps straight to the time Check names, so long back-offs cost no real time. now + 1
        // guarantees progress when Check answers with the present.
        now = std::max(k.Check(now), now + 1);
        k.Update(now);
    }
    EXPECT_TRUE(k.IsDeadLink());
    EXPECT_EQ(transmissions, 40u);
    // Back-off stayed bounded: 40 transmissions within about half an hour.
    EXPECT_LT(now, 40u * kRtoMax);
}

TEST(KcpRetransmit, CheckNamesTheNextFlushOrResend) {
    Kcp k(0, [](const uint8_t*, size_t) {});
    k.SetNoDelay(1, 10, 0, true);
    EXPECT_EQ(k.Check(1234), 1234u) << "before the first update";
    k.Update(0);
    EXPECT_EQ(k.Check(0), 10u) << "nothing in flight: the next flush";
    EXPECT_EQ(k.Check(12), 12u) << "a flush is overdue";
    // With a long interval the pending resend comes first.
    k.SetNoDelay(1, 5000, 0, true);
    k.Send(Text("x"));
    k.Update(10);
    EXPECT_EQ(k.Check(10), 10u + kRtoDefault);
    // With an interval of 5000 the next regular flush is far off, so this Update sends nothing and
    // the explicit Flush does the resend. If the default time-out is 200 ms, the deadline moves
    // from 210 to 10 + 200 + 300 = 510.
    k.Update(10 + kRtoDefault);
    k.Flush();  // resent; the back-off grows the time-out by half
    EXPECT_EQ(k.Check(10 + kRtoDefault), 10u + kRtoDefault + kRtoDefault * 3 / 2);
}

TEST(KcpWindow, ClosedWindowIsProbedAndReopenedByATell) {
    std::deque<Bytes> toB, toA;
    std::vector<uint8_t> aCommands;
    Kcp a(3, [&](const uint8_t* p, size_t n) {
        toB.emplace_back(p, p + n);
        for (const Segment& s : Parse(toB.back())) aCommands.push_back(s.cmd);
    });
    Kcp b(3, [&](const uint8_t* p, size_t n) { toA.emplace_back(p, p + n); });
    a.SetNoDelay(1, 10, 2, true);
    b.SetNoDelay(1, 10, 2, true);
    a.SetWindowSize(32, 32);
    // b has room for 8 unread messages. It reads none until the end, so 8 of the 20 fill its queue
    // and the others wait in a.
    b.SetWindowSize(32, 8);
    uint32_t now = 0;
    auto step = [&] {
        now += 10;
        a.Update(now);
        b.Update(now);
        for (; !toB.empty(); toB.pop_front()) b.Input(toB.front());
        for (; !toA.empty(); toA.pop_front()) a.Input(toA.front());
    };
    // The first ack tells the sender the window; it never sends past it after that.
    a.Send(Bytes{0});
    for (int i = 0; i < 5; ++i) step();
    for (int i = 1; i < 20; ++i) a.Send(Bytes{static_cast<uint8_t>(i)});
    for (int i = 0; i < 50; ++i) step();
    EXPECT_EQ(b.ReceiveQueueCount(), 8u);
    EXPECT_EQ(a.RemoteWindow(), 0u);
    const size_t waiting = a.WaitSendCount();
    EXPECT_GT(waiting, 0u);
    // Forgets the commands seen so far, so the ask found below must have been sent while the
    // window was closed.
    aCommands.clear();
    for (int i = 0; i < 800; ++i) step();  // 8 s: the first ask goes out after 7 s
    EXPECT_NE(std::find(aCommands.begin(), aCommands.end(), 83), aCommands.end());
    // Draining the full queue sends a window tell: the sender resumes at once.
    int got = 0;
    // Two steps per round are needed: in the first b's news of free space reaches a, in the second
    // a's next messages reach b. The round limit ends the loop if the sender does not resume.
    for (int round = 0; round < 20 && got < 20; ++round) {
        while (b.PeekSize() >= 0) {
            Bytes m(1);
            ASSERT_EQ(b.Receive(m), 1);
            EXPECT_EQ(m[0], got);
            ++got;
        }
        step();
        step();
    }
    EXPECT_EQ(got, 20);
}

}  // namespace
