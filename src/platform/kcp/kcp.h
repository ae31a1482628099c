#pragma once
// The KCP protocol core: reliable, ordered messages over a lossy packet path.
//
// It owns no socket, clock or thread: the caller feeds received packets to Input,
// takes whole messages out with Receive, drives the protocol clock with Update(now)
// (milliseconds of the caller's monotonic clock, wrapping at 2^32) and gets every
// packet to send through the output callback, synchronously inside Update/Flush.
//
// Wire format (little-endian), per segment: conversation u32, command u8, fragment u8
// (counts down to 0 on the last piece of a message), window u16 (free receive slots),
// timestamp u32, sequence number u32, una u32 (next sequence number the sender of
// the segment expects), data length u32, then the data. One packet holds one or more
// segments and is at most MTU bytes long.
//
// The send and receive buffers are rings indexed by sequence number, so acks and
// out-of-order arrivals cost O(1) whatever the window. Duplicate-ack counting for
// fast resend is batched into the next flush instead of walking the window per
// packet. An unacknowledged segment counts a skip only for an acknowledged segment
// that was sent after its own last transmission (a later time stamp, which the ack
// echoes; segments of one flush count as sent together): acks of segments sent before
// a resend, still arriving or reordered, say nothing about the resent copy. An ack
// that echoes the time of an earlier copy than the last one sent shows the path
// reorders: from then on a skip counts only for segments sent a reorder window later.
// Only the sender's timing changes; the segments are those of the protocol.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Norq::Platform::Kcp {

inline constexpr uint32_t kSegmentHeaderSize = 24;
// A message is cut into fewer than this many fragments (the fragment number is 8-bit).
inline constexpr uint32_t kFragmentLimit = 255;
inline constexpr uint32_t kRtoNoDelayMin = 30;
inline constexpr uint32_t kRtoMin = 100;
inline constexpr uint32_t kRtoDefault = 200;
inline constexpr uint32_t kRtoMax = 60000;
inline constexpr uint32_t kProbeInit = 7000;
inline constexpr uint32_t kProbeLimit = 120000;

enum class KcpCommand : uint8_t {
    Push = 81,        // data
    Ack = 82,         // acknowledgement of one segment
    WindowAsk = 83,   // "tell me your window"
    WindowTell = 84,  // "my window is ..."
};

// Results below zero. Input rejects a packet as a whole: nothing of it is applied.
enum KcpResult : int {
    kKcpOk = 0,
    kKcpEmpty = -1,          // Receive/PeekSize: no complete message waiting
    kKcpTooLarge = -2,       // Send: too many fragments for the receive window
    kKcpBufferTooSmall = -3, // Receive: the message does not fit the buffer
    kKcpTruncated = -4,      // Input: not a whole number of segments
    kKcpConversation = -5,   // Input: a segment of another conversation
    kKcpCommand = -6,        // Input: unknown command
    kKcpBadField = -7,       // Input: a fragment number, una or length that cannot be right
};

class Kcp {
public:
    // Gets each packet to send. It must not call back into this core.
    using Output = std::function<void(const uint8_t* data, size_t size)>;

    Kcp(uint32_t conversation, Output output);
    Kcp(const Kcp&) = delete;
    Kcp& operator=(const Kcp&) = delete;
    ~Kcp();

    // nodelay: 0 normal (minimum resend time-out 100 ms), 1 or 2 fast (30 ms; 2 also
    // grows the back-off by the smoothed rto instead of the segment's own);
    // interval is held to 10..5000 ms; resend: duplicate acks that trigger a fast
    // resend (0 off); noCongestionWindow: send at the full window at once.
    void SetNoDelay(int nodelay, int interval, int resend, bool noCongestionWindow);
    // Windows in segments, held to 1..65535 (the window field is 16-bit).
    void SetWindowSize(uint32_t sendWindow, uint32_t receiveWindow);
    // MTU of the packets handed to the output; false (nothing changed) when it
    // cannot hold a header and one data byte, or once segments are queued.
    bool SetMtu(uint32_t mtu);
    // Transmissions of one segment after which the link counts as dead.
    void SetDeadLink(uint32_t transmissions) { deadLink_ = transmissions; }

    // Queues one message, cut into fragments of at most Mss() bytes. An empty
    // message is one empty segment.
    int Send(std::span<const uint8_t> data);
    // Feeds one received packet.
    int Input(std::span<const uint8_t> packet);
    // Size of the next complete message, or kKcpEmpty.
    int PeekSize() const;
    // Copies out the next complete message; returns its size or a result below zero.
    int Receive(std::span<uint8_t> buffer);

    // Runs the protocol clock: flushes when an interval has passed.
    void Update(uint32_t now);
    // When Update must next run (absolute time), given no Input or Send before it.
    uint32_t Check(uint32_t now) const;
    // Sends acks, window probes, new and due segments now (after the first Update).
    void Flush();
    // Sends the queued new data now, as far as the window allows, with the time `now`;
    // acknowledgements, probes and resends wait for the next Flush. Queued messages
    // then leave without waiting up to an interval.
    void FlushNew(uint32_t now);
    // Asks the peer for its window in the next flush; any peer's core answers at once,
    // so an idle link can prove it is alive.
    void AskWindow();

    uint32_t Conversation() const { return conv_; }
    uint32_t Mtu() const { return mtu_; }
    uint32_t Mss() const { return mss_; }
    uint32_t SendWindow() const { return sndWnd_; }
    uint32_t ReceiveWindow() const { return rcvWnd_; }
    uint32_t Interval() const { return interval_; }
    uint32_t RemoteWindow() const { return rmtWnd_; }
    uint32_t RetransmitTimeout() const { return rxRto_; }
    uint32_t DeadLink() const { return deadLink_; }
    // A segment reached the dead-link transmission count.
    bool IsDeadLink() const { return dead_; }

    size_t SendQueueCount() const { return sndQueue_.size(); }
    size_t SendBufferCount() const { return sndBufCount_; }
    size_t ReceiveQueueCount() const { return rcvQueue_.size(); }
    size_t ReceiveBufferCount() const { return rcvBufCount_; }
    // Segments queued or in flight, not yet acknowledged.
    size_t WaitSendCount() const { return sndQueue_.size() + sndBufCount_; }

    // The largest message Send accepts with these settings.
    uint32_t MaxMessageSize() const { return MaxMessageSize(mss_, rcvWnd_); }
    static uint32_t MaxMessageSize(uint32_t mss, uint32_t receiveWindow);

private:
    struct Segment {
        uint32_t sn = 0;
        uint32_t ts = 0;
        uint32_t resendTs = 0;
        uint32_t rto = 0;
        uint32_t fastAck = 0;
        uint32_t xmit = 0;
        uint8_t frg = 0;
        bool fastResent = false;  // the last copy was a fast resend
        std::vector<uint8_t> data;
    };
    // A first-in-first-out ring of segments that keeps its storage: queueing costs no
    // allocation once it has grown to the traffic.
    class SegmentQueue {
    public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        Segment& front() { return ring_[head_]; }
        const Segment& front() const { return ring_[head_]; }
        const Segment& operator[](size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }
        void push_back(Segment&& seg) {
            if (count_ == ring_.size()) Grow();
            ring_[(head_ + count_) & (ring_.size() - 1)] = std::move(seg);
            ++count_;
        }
        void pop_front() {
            head_ = (head_ + 1) & (ring_.size() - 1);
            --count_;
        }

    private:
        void Grow() {
            std::vector<Segment> ring(ring_.empty() ? 64 : ring_.size() * 2);
            for (size_t i = 0; i < count_; ++i) ring[i] = std::move(ring_[(head_ + i) & (ring_.size() - 1)]);
            ring_ = std::move(ring);
            head_ = 0;
        }
        std::vector<Segment> ring_;
        size_t head_ = 0;
        size_t count_ = 0;
    };
    struct SendSlot {
        Segment seg;
        bool used = false;
    };
    // A packet's highest acknowledged segment and the time its acknowledged copy was
    // sent (the ack echoes it).
    struct SkipEvent {
        uint32_t sn;
        uint32_t ts;
    };
    struct RecvSlot {
        Segment seg;
        bool used = false;
    };

    std::vector<uint8_t> TakeBuffer();
    void GiveBuffer(std::vector<uint8_t>&& buffer);
    void GrowSendRing(uint32_t span);
    void GrowRecvRing(uint32_t span);
    SendSlot& SendAt(uint32_t sn) { return sndBuf_[sn & sndMask_]; }
    RecvSlot& RecvAt(uint32_t sn) { return rcvBuf_[sn & rcvMask_]; }
    void UpdateRtt(int32_t rtt);
    void ShrinkBuffer();
    void ParseAck(uint32_t sn, uint32_t ts);
    void ParseUna(uint32_t una);
    void ParseData(uint32_t sn, uint32_t ts, uint8_t frg, std::span<const uint8_t> data);
    void ApplyFastAcks();
    void MoveReady();
    int Validate(std::span<const uint8_t> packet) const;
    uint32_t UnusedWindow() const;
    uint32_t CongestionWindow() const {
        const uint32_t cwnd = sndWnd_ < rmtWnd_ ? sndWnd_ : rmtWnd_;
        return noCwnd_ || cwnd_ > cwnd ? cwnd : cwnd_;
    }
    // Added to a first send's resend time-out in normal mode.
    uint32_t RtoSlack() const { return nodelay_ == 0 ? (rxRto_ >> 3) : 0; }
    void Emit(size_t need);
    // Moves queued segments into the send buffer as far as the window `cwnd` allows.
    void QueueToBuffer(uint32_t cwnd, uint32_t current);
    // A segment's first transmission.
    void FirstSend(Segment& seg, uint32_t current, uint32_t rtoMin);
    void PutSegment(Segment& seg, uint16_t wnd, uint32_t una);
    void PutHeader(KcpCommand cmd, uint8_t frg, uint16_t wnd, uint32_t ts, uint32_t sn, uint32_t una,
                   uint32_t len);

    uint32_t conv_;
    Output output_;
    uint32_t mtu_ = 1400;
    uint32_t mss_ = 1400 - kSegmentHeaderSize;
    uint32_t sndUna_ = 0;
    uint32_t sndNxt_ = 0;
    uint32_t rcvNxt_ = 0;
    uint32_t ssthresh_ = 2;
    int32_t rxRttVal_ = 0;
    int32_t rxSrtt_ = 0;
    uint32_t rxRto_ = kRtoDefault;
    uint32_t rxMinRto_ = kRtoMin;
    uint32_t sndWnd_ = 32;
    uint32_t rcvWnd_ = 128;
    uint32_t rmtWnd_ = 128;
    uint32_t cwnd_ = 0;
    uint32_t incr_ = 0;
    uint32_t probe_ = 0;
    uint32_t current_ = 0;
    uint32_t interval_ = 100;
    uint32_t tsFlush_ = 100;
    bool updated_ = false;
    uint32_t tsProbe_ = 0;
    uint32_t probeWait_ = 0;
    uint32_t deadLink_ = 20;
    bool dead_ = false;
    int nodelay_ = 0;
    uint32_t fastResend_ = 0;
    uint32_t fastLimit_ = 5;
    bool noCwnd_ = false;
    bool fastPending_ = false;
    // How much later than a segment an acknowledged one must have been sent to count as
    // a skip: grows when an acknowledgement shows a resend was needless (the first copy
    // arrived, only late), so a reordering path does not trigger fast resends.
    uint32_t reorderWindow_ = 0;

    SegmentQueue sndQueue_;
    std::vector<SendSlot> sndBuf_;  // ring by sn, a power of two >= the span in flight
    uint32_t sndMask_ = 0;
    size_t sndBufCount_ = 0;
    std::vector<RecvSlot> rcvBuf_;  // ring by sn, a power of two >= rcvWnd_
    uint32_t rcvMask_ = 0;
    size_t rcvBufCount_ = 0;
    SegmentQueue rcvQueue_;
    std::vector<std::pair<uint32_t, uint32_t>> acks_;  // (sn, ts) to acknowledge
    std::vector<SkipEvent> skips_;     // since the last flush
    std::vector<uint32_t> skipTimes_;  // scratch of ApplyFastAcks: the events' times, sorted
    std::vector<uint32_t> skipTree_;   // scratch: counts by rank of time (a Fenwick tree)
    std::vector<std::vector<uint8_t>> pool_;
    std::vector<uint8_t> packet_;
    size_t packetSize_ = 0;
};

}  // namespace Norq::Platform::Kcp
