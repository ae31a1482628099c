/*
 * Carries messages reliably over a packet transport by cutting them into numbered segments,
 * acknowledging them and sending lost ones again. Outgoing data goes from Send into a queue, gets
 * sequence numbers in QueueToBuffer, and stays in the send ring until Input sees it acknowledged.
 * Incoming data goes from Input into the receive ring, moves in order to the receive queue and
 * leaves through Receive. Input only notes the acks, window answers and skip counts that are due;
 * Flush, driven by Update, acts on them. Nothing is flushed before the first Update, which also
 * sets the clock the other steps read.
 */
#include "platform/kcp/kcp.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Norq::Platform::Kcp {
namespace {

constexpr uint32_t kAskSend = 1;  // send a window ask
constexpr uint32_t kAskTell = 2;  // send a window tell
constexpr uint32_t kThreshMin = 2;
constexpr uint32_t kMaxWindow = 65535;
constexpr size_t kSkipBatch = 1024;

// Sequence numbers and times wrap: compare by signed distance.
inline int32_t Diff(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

// The Put functions write the low byte first and advance the caller's pointer; the Get functions
// read the same order from a fixed place.
inline void Put8(uint8_t*& p, uint8_t v) { *p++ = v; }
inline void Put16(uint8_t*& p, uint16_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t*& p, uint32_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
    *p++ = static_cast<uint8_t>(v >> 16);
    *p++ = static_cast<uint8_t>(v >> 24);
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Header {
    uint32_t conv;
    uint8_t cmd;
    uint8_t frg;
    uint16_t wnd;
    uint32_t ts;
    uint32_t sn;
    uint32_t una;
    uint32_t len;
};

inline Header ReadHeader(const uint8_t* p) {
    return Header{Get32(p), p[4], p[5], Get16(p + 6), Get32(p + 8), Get32(p + 12), Get32(p + 16), Get32(p + 20)};
}

// Smallest power of two that holds span, and at least 16: 100 gives 128. The power of two lets a
// mask pick the slot, and it keeps working when sequence numbers wrap.
uint32_t RingSize(uint32_t span) {
    uint32_t size = 16;
    while (size < span) size <<= 1;
    return size;
}

}  // namespace

Kcp::Kcp(uint32_t conversation, Output output) : conv_(conversation), output_(std::move(output)) {
    packet_.resize(mtu_);
    GrowSendRing(sndWnd_);
    GrowRecvRing(rcvWnd_);
}

Kcp::~Kcp() = default;

// One fragment less than the limit, matching the >= test in Send. With 8 fragments allowed and an
// mss of 100 the answer is 700; 701 bytes would need 8 fragments and be refused.
uint32_t Kcp::MaxMessageSize(uint32_t mss, uint32_t receiveWindow) {
    uint32_t fragments = std::min(receiveWindow, kFragmentLimit);
    return fragments == 0 ? 0 : (fragments - 1) * mss;
}

// A negative number leaves its setting alone, but the congestion flag is always taken over. A new
// minimum time-out takes effect at the next rtt sample, since rxRto_ is not recomputed here.
void Kcp::SetNoDelay(int nodelay, int interval, int resend, bool noCongestionWindow) {
    if (nodelay >= 0) {
        nodelay_ = nodelay;
        rxMinRto_ = nodelay ? kRtoNoDelayMin : kRtoMin;
    }
    if (interval >= 0) interval_ = static_cast<uint32_t>(std::clamp(interval, 10, 5000));
    if (resend >= 0) fastResend_ = static_cast<uint32_t>(resend);
    noCwnd_ = noCongestionWindow;
}

void Kcp::SetWindowSize(uint32_t sendWindow, uint32_t receiveWindow) {
    // The upper bound keeps a window within the 16-bit field of the header.
    sndWnd_ = std::clamp<uint32_t>(sendWindow, 1, kMaxWindow);
    rcvWnd_ = std::clamp<uint32_t>(receiveWindow, 1, kMaxWindow);
    GrowSendRing(std::max(sndWnd_, sndNxt_ - sndUna_));
    GrowRecvRing(rcvWnd_);
}

bool Kcp::SetMtu(uint32_t mtu) {
    // Segments already cut for the old mss would not fit the new packets.
    if (mtu <= kSegmentHeaderSize || !sndQueue_.empty() || sndBufCount_ > 0) return false;
    mtu_ = mtu;
    mss_ = mtu - kSegmentHeaderSize;
    // No pending bytes are lost: both flush functions end with Emit(SIZE_MAX), which leaves the
    // packet empty.
    packet_.assign(mtu_, 0);
    return true;
}

// Rings grow to a power of two; slots move to the index of their own sequence number.
void Kcp::GrowSendRing(uint32_t span) {
    uint32_t size = RingSize(span);
    if (size <= sndBuf_.size()) return;
    std::vector<SendSlot> ring(size);
    for (auto& slot : sndBuf_) {
        // With 16 slots, number 20 sits at index 4; with 32 it belongs at 20. Copying slots index
        // by index would make later lookups miss it.
        if (slot.used) ring[slot.seg.sn & (size - 1)] = std::move(slot);
    }
    sndBuf_ = std::move(ring);
    sndMask_ = size - 1;
}

void Kcp::GrowRecvRing(uint32_t span) {
    uint32_t size = RingSize(span);
    if (size <= rcvBuf_.size()) return;
    std::vector<RecvSlot> ring(size);
    for (auto& slot : rcvBuf_) {
        if (slot.used) ring[slot.seg.sn & (size - 1)] = std::move(slot);
    }
    rcvBuf_ = std::move(ring);
    rcvMask_ = size - 1;
}

// Hands out a used buffer with its capacity kept, or a new empty one when the pool has none.
std::vector<uint8_t> Kcp::TakeBuffer() {
    if (pool_.empty()) return {};
    auto buffer = std::move(pool_.back());
    pool_.pop_back();
    buffer.clear();
    return buffer;
}

void Kcp::GiveBuffer(std::vector<uint8_t>&& buffer) {
    // Keep enough for a full window in flight; beyond that let memory go.
    if (pool_.size() < 1024 && buffer.capacity() > 0) pool_.push_back(std::move(buffer));
}

// Queues a message as fragments whose frg counts down to 0 on the last. With an mss of 100, 250
// bytes become 100, 100 and 50 with frg 2, 1 and 0. An empty message still takes one empty
// segment. The size is checked first, so a refused message leaves nothing in the queue.
int Kcp::Send(std::span<const uint8_t> data) {
    size_t count = data.size() <= mss_ ? 1 : (data.size() + mss_ - 1) / mss_;
    if (count >= std::min(rcvWnd_, kFragmentLimit)) return kKcpTooLarge;
    const uint8_t* p = data.data();
    size_t left = data.size();
    for (size_t i = 0; i < count; ++i) {
        size_t size = std::min<size_t>(left, mss_);
        Segment seg;
        seg.data = TakeBuffer();
        seg.data.assign(p, p + size);
        seg.frg = static_cast<uint8_t>(count - i - 1);
        sndQueue_.push_back(std::move(seg));
        p += size;
        left -= size;
    }
    return kKcpOk;
}

// Keeps a smoothed rtt and its deviation, and derives the resend time-out from them. With an
// interval of 10, a first sample of 100 gives 100 and 50, so a time-out of 100 + 200 = 300; a
// sample of 140 then gives 105 and 47, so 293. The result is finally clamped to its limits.
void Kcp::UpdateRtt(int32_t rtt) {
    // A forged or ancient timestamp must not overflow the estimator.
    rtt = std::min<int32_t>(rtt, static_cast<int32_t>(kRtoMax));
    if (rxSrtt_ == 0) {
        rxSrtt_ = rtt;
        rxRttVal_ = rtt / 2;
    } else {
        int32_t delta = rtt > rxSrtt_ ? rtt - rxSrtt_ : rxSrtt_ - rtt;
        rxRttVal_ = (3 * rxRttVal_ + delta) / 4;
        rxSrtt_ = (7 * rxSrtt_ + rtt) / 8;
        // Zero means that there is no sample yet, so a running average must not fall to it.
        if (rxSrtt_ < 1) rxSrtt_ = 1;
    }
    int64_t rto = static_cast<int64_t>(rxSrtt_) + std::max<int64_t>(interval_, 4 * static_cast<int64_t>(rxRttVal_));
    rxRto_ = static_cast<uint32_t>(std::clamp<int64_t>(rto, rxMinRto_, kRtoMax));
}

// snd_una becomes the oldest unacknowledged sequence number.
void Kcp::ShrinkBuffer() {
    while (Diff(sndNxt_, sndUna_) > 0) {
        if (SendAt(sndUna_).used) break;
        ++sndUna_;
    }
}

// Frees one segment by its number. The range test must come before the slot lookup: a number
// outside the window would be masked onto the slot of another segment.
void Kcp::ParseAck(uint32_t sn, uint32_t ts) {
    if (Diff(sn, sndUna_) < 0 || Diff(sn, sndNxt_) >= 0) return;
    SendSlot& slot = SendAt(sn);
    if (!slot.used) return;
    // An ack echoes the time stamp of the copy it answers. A stamp older than the last sending
    // means an earlier copy got through, so the fast resend was needless.
    if (slot.seg.fastResent && Diff(slot.seg.ts, ts) > 0) {
        // The first copy arrived after all: widen the window, up to the smoothed rtt.
        const uint32_t srtt = static_cast<uint32_t>(std::max<int32_t>(rxSrtt_, 1));
        // With a smoothed rtt of 80 the window grows by 20 each time and stops at 80.
        reorderWindow_ = std::min(reorderWindow_ + std::max<uint32_t>(srtt / 4, 1), srtt);
    }
    slot.used = false;
    GiveBuffer(std::move(slot.seg.data));
    --sndBufCount_;
}

// Frees everything before una, stepping over slots already freed by single acks, and does not go
// past sndNxt_.
void Kcp::ParseUna(uint32_t una) {
    while (Diff(una, sndUna_) > 0 && Diff(sndNxt_, sndUna_) > 0) {
        SendSlot& slot = SendAt(sndUna_);
        if (slot.used) {
            slot.used = false;
            GiveBuffer(std::move(slot.seg.data));
            --sndBufCount_;
        }
        ++sndUna_;
    }
}

void Kcp::ParseData(uint32_t sn, uint32_t ts, uint8_t frg, std::span<const uint8_t> data) {
    if (Diff(sn, rcvNxt_ + rcvWnd_) >= 0 || Diff(sn, rcvNxt_) < 0) return;
    RecvSlot& slot = RecvAt(sn);
    // The ring has a slot for each number of the window, so a used slot here can only hold this
    // same number.
    if (slot.used) return;  // duplicate
    slot.used = true;
    slot.seg.sn = sn;
    slot.seg.ts = ts;
    slot.seg.frg = frg;
    slot.seg.data = TakeBuffer();
    slot.seg.data.assign(data.begin(), data.end());
    ++rcvBufCount_;
    MoveReady();
}

// Moves the unbroken run from rcvNxt_ on into the receive queue. With 5 and 7 in the ring and 5
// expected, only 5 moves; when 6 arrives, 6 and 7 follow. A full queue also stops it, which is why
// Receive calls it again after making room.
void Kcp::MoveReady() {
    while (rcvQueue_.size() < rcvWnd_) {
        RecvSlot& slot = RecvAt(rcvNxt_);
        if (!slot.used || slot.seg.sn != rcvNxt_) break;
        slot.used = false;
        --rcvBufCount_;
        rcvQueue_.push_back(std::move(slot.seg));
        ++rcvNxt_;
    }
}

// Checks the whole packet without changing anything, so Input applies either all of its segments
// or none.
int Kcp::Validate(std::span<const uint8_t> packet) const {
    if (packet.size() < kSegmentHeaderSize) return kKcpTruncated;
    size_t offset = 0;
    while (offset < packet.size()) {
        if (packet.size() - offset < kSegmentHeaderSize) return kKcpTruncated;
        Header h = ReadHeader(packet.data() + offset);
        offset += kSegmentHeaderSize;
        if (h.conv != conv_) return kKcpConversation;
        // Compared with the bytes left rather than added to offset, so a huge length cannot
        // overflow the sum.
        if (h.len > packet.size() - offset) return kKcpTruncated;
        switch (static_cast<KcpCommand>(h.cmd)) {
            case KcpCommand::Push:
                // A message of more fragments than the receive window never completes.
                if (h.frg >= rcvWnd_) return kKcpBadField;
                break;
            case KcpCommand::Ack:
            case KcpCommand::WindowAsk:
            case KcpCommand::WindowTell:
                if (h.len != 0) return kKcpBadField;
                break;
            default:
                return kKcpCommand;
        }
        // The peer cannot have received what was never sent.
        if (Diff(h.una, sndNxt_) > 0) return kKcpBadField;
        offset += h.len;
    }
    return kKcpOk;
}

int Kcp::Input(std::span<const uint8_t> packet) {
    if (int result = Validate(packet); result != kKcpOk) return result;
    uint32_t priorUna = sndUna_;
    bool anyAck = false;
    uint32_t maxAck = 0;
    uint32_t maxAckTs = 0;
    size_t offset = 0;
    while (offset < packet.size()) {
        Header h = ReadHeader(packet.data() + offset);
        offset += kSegmentHeaderSize;
        rmtWnd_ = h.wnd;
        ParseUna(h.una);
        // una may now stand on a segment that a single ack freed earlier; this steps over such
        // gaps.
        ShrinkBuffer();
        switch (static_cast<KcpCommand>(h.cmd)) {
            case KcpCommand::Ack:
                // A time stamp ahead of the local clock gives no usable sample and is skipped.
                if (Diff(current_, h.ts) >= 0) UpdateRtt(Diff(current_, h.ts));
                ParseAck(h.sn, h.ts);
                ShrinkBuffer();
                if (!anyAck || Diff(h.sn, maxAck) > 0) {
                    maxAck = h.sn;
                    maxAckTs = h.ts;
                }
                anyAck = true;
                break;
            case KcpCommand::Push:
                if (Diff(h.sn, rcvNxt_ + rcvWnd_) < 0) {
                    // Segments below rcvNxt_ are acknowledged again, because the earlier ack may
                    // have been lost and the peer would keep resending. Segments beyond the window
                    // get no ack, so the peer sends them later.
                    acks_.emplace_back(h.sn, h.ts);
                    if (Diff(h.sn, rcvNxt_) >= 0) ParseData(h.sn, h.ts, h.frg, packet.subspan(offset, h.len));
                }
                break;
            case KcpCommand::WindowAsk:
                probe_ |= kAskTell;
                break;
            case KcpCommand::WindowTell:
                break;
        }
        offset += h.len;
    }
    // Every unacknowledged segment older than the highest ack of this packet, and last
    // sent before it, was skipped once; the counts are applied at the next flush.
    if (anyAck && Diff(maxAck, sndUna_) > 0 && Diff(maxAck, sndNxt_) < 0) {
        skips_.push_back(SkipEvent{maxAck, maxAckTs});
        fastPending_ = true;
        // A flood of ack packets between two flushes is counted in batches.
        if (skips_.size() >= kSkipBatch) ApplyFastAcks();
    }
    // The congestion window grows at most once per packet, and only if the oldest outstanding
    // number moved on. Below ssthresh_ it gains a whole segment.
    if (Diff(sndUna_, priorUna) > 0 && cwnd_ < rmtWnd_) {
        uint32_t mss = mss_;
        if (cwnd_ < ssthresh_) {
            ++cwnd_;
            incr_ += mss;
        } else {
            if (incr_ < mss) incr_ = mss;
            // incr_ is the window in bytes, so growth of less than a segment adds up. With an mss
            // of 1000 and incr_ 4000 it gains 250 + 62 and becomes 4312; a cwnd_ of 4 stays until
            // incr_ reaches 5000.
            incr_ += (mss * mss) / incr_ + (mss / 16);
            if ((cwnd_ + 1) * mss <= incr_) cwnd_ = (incr_ + mss - 1) / mss;
        }
        if (cwnd_ > rmtWnd_) {
            cwnd_ = rmtWnd_;
            incr_ = rmtWnd_ * mss;
        }
    }
    return kKcpOk;
}

int Kcp::PeekSize() const {
    if (rcvQueue_.empty()) return kKcpEmpty;
    const Segment& first = rcvQueue_.front();
    if (first.frg == 0) return static_cast<int>(first.data.size());
    // The queue is in order without gaps, so counting is enough: a first frg of 2 needs three
    // segments before the message is complete.
    if (rcvQueue_.size() < static_cast<size_t>(first.frg) + 1) return kKcpEmpty;
    size_t size = 0;
    for (size_t i = 0; i < rcvQueue_.size(); ++i) {
        const Segment& seg = rcvQueue_[i];
        size += seg.data.size();
        if (seg.frg == 0) break;
    }
    return static_cast<int>(size);
}

int Kcp::Receive(std::span<uint8_t> buffer) {
    int size = PeekSize();
    if (size < 0) return size;
    // The message stays queued, so the caller can try again with a larger buffer.
    if (static_cast<size_t>(size) > buffer.size()) return kKcpBufferTooSmall;
    // Must be read before segments are taken out, or a full window would go unnoticed.
    bool recover = rcvQueue_.size() >= rcvWnd_;
    uint8_t* p = buffer.data();
    while (!rcvQueue_.empty()) {
        Segment seg = std::move(rcvQueue_.front());
        rcvQueue_.pop_front();
        if (!seg.data.empty()) std::memcpy(p, seg.data.data(), seg.data.size());
        p += seg.data.size();
        uint8_t frg = seg.frg;
        GiveBuffer(std::move(seg.data));
        if (frg == 0) break;
    }
    // Segments held back in the ring fill the freed room first; if they fill the queue again, no
    // window tell is due.
    MoveReady();
    // The window was full: tell the peer it has opened again.
    if (recover && rcvQueue_.size() < rcvWnd_) probe_ |= kAskTell;
    return size;
}

uint32_t Kcp::UnusedWindow() const {
    // The queue can be longer than the window after SetWindowSize lowered it, and the subtraction
    // would then wrap.
    return rcvQueue_.size() < rcvWnd_ ? rcvWnd_ - static_cast<uint32_t>(rcvQueue_.size()) : 0;
}

// Sends the collected packet if need more bytes would not fit: with an mtu of 1400 and 1390 bytes
// collected, a need of 24 sends it first. SIZE_MAX sends whatever is there and has its own test
// because adding it would wrap.
void Kcp::Emit(size_t need) {
    if (packetSize_ > 0 && (need == SIZE_MAX || packetSize_ + need > mtu_)) {
        // packet_ is filled again afterwards, so the output must be done with the bytes when it
        // returns.
        output_(packet_.data(), packetSize_);
        packetSize_ = 0;
    }
}

// Field order and widths must match ReadHeader. Callers make room with Emit first, and any payload
// is appended right behind the header.
void Kcp::PutHeader(KcpCommand cmd, uint8_t frg, uint16_t wnd, uint32_t ts, uint32_t sn, uint32_t una,
                    uint32_t len) {
    uint8_t* p = packet_.data() + packetSize_;
    Put32(p, conv_);
    Put8(p, static_cast<uint8_t>(cmd));
    Put8(p, frg);
    Put16(p, wnd);
    Put32(p, ts);
    Put32(p, sn);
    Put32(p, una);
    Put32(p, len);
    packetSize_ += kSegmentHeaderSize;
}

void Kcp::ApplyFastAcks() {
    fastPending_ = false;
    if (skips_.empty()) return;
    // Walk down from the newest event: a segment gets every event above it whose copy
    // was sent later than the segment's last sending (a later time stamp). A segment
    // sent before every event (the usual case) takes them all; for the others the
    // passed events are counted in a Fenwick tree by the rank of their time, made when
    // the first such segment is met. Times wrap: they are ranked relative to now.
    std::sort(skips_.begin(), skips_.end(), [](const SkipEvent& x, const SkipEvent& y) { return Diff(x.sn, y.sn) > 0; });
    const uint32_t base = current_ + 0x80000000u;  // the oldest time that ranks first
    // Places the current time in the middle of the range: now has key 0x80000000 and a time 10
    // earlier has 0x7FFFFFF6, so plain unsigned comparison orders times across a wrap.
    auto key = [base](uint32_t ts) { return ts - base; };
    uint32_t earliest = UINT32_MAX;
    for (const SkipEvent& e : skips_) earliest = std::min(earliest, key(e.ts));
    bool ranked = false;
    auto rankOf = [&](uint32_t k) {  // events sent at or before key k
        return static_cast<size_t>(std::upper_bound(skipTimes_.begin(), skipTimes_.end(), k) - skipTimes_.begin());
    };
    auto insert = [&](const SkipEvent& e) {
        // i & (~i + 1) is the lowest set bit, 2 for 6. An event's own time is in skipTimes_, so
        // its rank is at least 1; starting at 0 would never advance.
        for (size_t i = rankOf(key(e.ts)); i < skipTree_.size(); i += i & (~i + 1)) ++skipTree_[i];
    };
    uint32_t counted = 0;
    size_t next = 0;
    for (uint32_t sn = skips_.front().sn; Diff(sn, sndUna_) > 0;) {
        // Stepping down before the lookup leaves the acknowledged number itself out of its own
        // event.
        --sn;
        for (; next < skips_.size() && Diff(skips_[next].sn, sn) > 0; ++next) {
            if (ranked) insert(skips_[next]);
            ++counted;
        }
        SendSlot& slot = SendAt(sn);
        if (!slot.used) continue;
        // An event counts only if its copy was sent more than the reorder window after this
        // segment.
        const uint32_t sent = key(slot.seg.ts) + reorderWindow_;
        if (sent < earliest) {
            slot.seg.fastAck += counted;
            continue;
        }
        if (!ranked) {
            skipTimes_.clear();
            for (const SkipEvent& e : skips_) skipTimes_.push_back(key(e.ts));
            std::sort(skipTimes_.begin(), skipTimes_.end());
            skipTree_.assign(skipTimes_.size() + 1, 0);
            // Events passed before the tree existed are added now, so that it agrees with counted.
            for (size_t i = 0; i < next; ++i) insert(skips_[i]);
            ranked = true;
        }
        uint32_t notLater = 0;
        for (size_t i = rankOf(sent); i > 0; i -= i & (~i + 1)) notLater += skipTree_[i];
        // With keys 105, 120 and 130 passed, a segment sent at 100 and a reorder window of 10, one
        // event is not later than 110 and two are added.
        slot.seg.fastAck += counted - notLater;
    }
    skips_.clear();
}

void Kcp::AskWindow() { probe_ |= kAskSend; }

// Gives queued segments their numbers while they lie within cwnd of sndUna_, so one old
// unacknowledged segment holds back new ones. An xmit of 0 marks a segment as not yet sent.
void Kcp::QueueToBuffer(uint32_t cwnd, uint32_t current) {
    while (Diff(sndNxt_, sndUna_ + cwnd) < 0 && !sndQueue_.empty()) {
        SendSlot& slot = SendAt(sndNxt_);
        slot.seg = std::move(sndQueue_.front());
        sndQueue_.pop_front();
        slot.used = true;
        Segment& seg = slot.seg;
        seg.sn = sndNxt_++;
        seg.ts = current;
        seg.resendTs = current;
        seg.rto = rxRto_;
        seg.fastAck = 0;
        seg.xmit = 0;
        seg.fastResent = false;
        ++sndBufCount_;
    }
}

void Kcp::FirstSend(Segment& seg, uint32_t current, uint32_t rtoMin) {
    seg.rto = rxRto_;
    seg.resendTs = current + seg.rto + rtoMin;
    seg.xmit = 1;
    seg.ts = current;
    if (seg.xmit >= deadLink_) dead_ = true;
}

// Callers set ts and xmit beforehand, because the header carries ts and the dead-link test reads
// xmit.
void Kcp::PutSegment(Segment& seg, uint16_t wnd, uint32_t una) {
    const uint32_t len = static_cast<uint32_t>(seg.data.size());
    // Room is asked for header and data together, so a segment is not split between packets.
    Emit(kSegmentHeaderSize + len);
    PutHeader(KcpCommand::Push, seg.frg, wnd, seg.ts, seg.sn, una, len);
    if (len > 0) std::memcpy(packet_.data() + packetSize_, seg.data.data(), len);
    packetSize_ += len;
    if (seg.xmit >= deadLink_) dead_ = true;
}

// Sends newly admitted segments between regular flushes; pending acks, window probes and resends
// are left to Flush.
void Kcp::FlushNew(uint32_t now) {
    if (!updated_ || sndQueue_.empty()) return;
    if (Diff(now, current_) > 0) current_ = now;
    const uint32_t first = sndNxt_;
    QueueToBuffer(CongestionWindow(), current_);
    if (sndNxt_ == first) return;
    const uint16_t wnd = static_cast<uint16_t>(UnusedWindow());
    const uint32_t rtoMin = RtoSlack();
    // Testing for inequality keeps the loop right when the numbers wrap past zero.
    for (uint32_t sn = first; sn != sndNxt_; ++sn) {
        Segment& seg = SendAt(sn).seg;
        FirstSend(seg, current_, rtoMin);
        PutSegment(seg, wnd, rcvNxt_);
    }
    Emit(SIZE_MAX);
}

void Kcp::Flush() {
    if (!updated_) return;
    uint32_t current = current_;
    uint16_t wnd = static_cast<uint16_t>(UnusedWindow());
    uint32_t una = rcvNxt_;

    for (auto [sn, ts] : acks_) {
        // The ack returns the sender's own time stamp, from which its rtt sample is taken.
        Emit(kSegmentHeaderSize);
        PutHeader(KcpCommand::Ack, 0, wnd, ts, sn, una, 0);
    }
    acks_.clear();

    // The peer's window is closed: ask for it now and then, backing off.
    if (rmtWnd_ == 0) {
        // The first flush that sees a closed window only starts the timer. Each later ask
        // lengthens the wait by half, so 8000 becomes 12000, up to the limit.
        if (probeWait_ == 0) {
            probeWait_ = kProbeInit;
            tsProbe_ = current + probeWait_;
        } else if (Diff(current, tsProbe_) >= 0) {
            probeWait_ = std::max(probeWait_, kProbeInit);
            probeWait_ += probeWait_ / 2;
            probeWait_ = std::min(probeWait_, kProbeLimit);
            tsProbe_ = current + probeWait_;
            probe_ |= kAskSend;
        }
    } else {
        tsProbe_ = 0;
        probeWait_ = 0;
    }
    if (probe_ & kAskSend) {
        Emit(kSegmentHeaderSize);
        PutHeader(KcpCommand::WindowAsk, 0, wnd, 0, 0, una, 0);
    }
    if (probe_ & kAskTell) {
        Emit(kSegmentHeaderSize);
        PutHeader(KcpCommand::WindowTell, 0, wnd, 0, 0, una, 0);
    }
    probe_ = 0;

    const uint32_t cwnd = CongestionWindow();
    QueueToBuffer(cwnd, current);

    // Must run before the scan below, which compares the updated fastAck counts.
    if (fastPending_) ApplyFastAcks();

    uint32_t resent = fastResend_ > 0 ? fastResend_ : UINT32_MAX;
    const uint32_t rtoMin = RtoSlack();
    bool lost = false;
    bool change = false;
    for (uint32_t sn = sndUna_; Diff(sndNxt_, sn) > 0; ++sn) {
        SendSlot& slot = SendAt(sn);
        if (!slot.used) continue;
        Segment& seg = slot.seg;
        bool needSend = false;
        if (seg.xmit == 0) {
            FirstSend(seg, current, rtoMin);
            PutSegment(seg, wnd, una);
            continue;
        } else if (Diff(current, seg.resendTs) >= 0) {
            needSend = true;
            if (nodelay_ == 0) {
                // At least doubles the time-out. In the other modes it grows by half of itself
                // (200 to 300) or, from nodelay 2 on, by half of the current estimate (200 to 250
                // with an estimate of 100).
                seg.rto += std::max(seg.rto, rxRto_);
            } else {
                uint32_t step = nodelay_ < 2 ? seg.rto : rxRto_;
                seg.rto += step / 2;
            }
            // Bounded like the smoothed rto, so repeated back-off cannot wrap the timer.
            seg.rto = std::min(seg.rto, kRtoMax);
            seg.resendTs = current + seg.rto;
            seg.fastResent = false;
            lost = true;
        } else if (seg.fastAck >= resent && (seg.xmit <= fastLimit_ || fastLimit_ == 0)) {
            needSend = true;
            // Another fast resend needs a fresh set of skips.
            seg.fastAck = 0;
            seg.resendTs = current + seg.rto;
            seg.fastResent = true;
            change = true;
        }
        if (!needSend) continue;
        ++seg.xmit;
        // Marks the time of this copy, so skips caused by packets sent before it no longer count
        // against it.
        seg.ts = current;
        PutSegment(seg, wnd, una);
    }
    Emit(SIZE_MAX);

    if (change) {
        uint32_t inflight = sndNxt_ - sndUna_;
        // With 20 segments in flight and a resend threshold of 2, ssthresh_ becomes 10 and cwnd_
        // 12.
        ssthresh_ = std::max(inflight / 2, kThreshMin);
        cwnd_ = ssthresh_ + resent;
        incr_ = cwnd_ * mss_;
    }
    if (lost) {
        // A time-out is loss, not reordering: fast resends should come sooner again.
        reorderWindow_ /= 2;
        // Runs after the fast-resend case, so when both happened in one flush the time-out decides
        // and the window restarts at one segment.
        ssthresh_ = std::max(cwnd / 2, kThreshMin);
        cwnd_ = 1;
        incr_ = mss_;
    }
    if (cwnd_ < 1) {
        cwnd_ = 1;
        incr_ = mss_;
    }
}

void Kcp::Update(uint32_t now) {
    current_ = now;
    if (!updated_) {
        updated_ = true;
        tsFlush_ = current_;
    }
    int32_t slap = Diff(current_, tsFlush_);
    // A clock jump of 10000 or more either way restarts the schedule and flushes at once.
    if (slap >= 10000 || slap < -10000) {
        tsFlush_ = current_;
        slap = 0;
    }
    if (slap >= 0) {
        tsFlush_ += interval_;
        // With an interval of 10 and a flush due at 100, a call at 103 sets the next to 110. At
        // 125 that time has passed, so it becomes 135 and missed flushes are not made up.
        if (Diff(current_, tsFlush_) >= 0) tsFlush_ = current_ + interval_;
        Flush();
    }
}

// Tells when to call Update next without changing anything. At 100, with a flush due at 108 and a
// resend at 105, the answer is 105, provided the interval is at least 5.
uint32_t Kcp::Check(uint32_t now) const {
    if (!updated_) return now;
    uint32_t tsFlush = tsFlush_;
    if (Diff(now, tsFlush) >= 10000 || Diff(now, tsFlush) < -10000) tsFlush = now;
    if (Diff(now, tsFlush) >= 0) return now;
    int32_t tmFlush = Diff(tsFlush, now);
    int32_t tmPacket = INT32_MAX;
    for (uint32_t sn = sndUna_; Diff(sndNxt_, sn) > 0; ++sn) {
        const SendSlot& slot = sndBuf_[sn & sndMask_];
        if (!slot.used) continue;
        int32_t diff = Diff(slot.seg.resendTs, now);
        if (diff <= 0) return now;
        tmPacket = std::min(tmPacket, diff);
    }
    uint32_t minimal = static_cast<uint32_t>(std::min(tmPacket, tmFlush));
    minimal = std::min(minimal, interval_);
    return now + minimal;
}

}  // namespace Norq::Platform::Kcp
