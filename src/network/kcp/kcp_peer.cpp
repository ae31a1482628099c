/*
 * Drives one end of a KCP link through handshake, data exchange and end, for a client or a server.
 * RawInput takes received datagrams: reliable ones go into the KCP core, unreliable ones straight
 * to onData. TickIncoming checks time-outs and queues, then handles completed messages, while
 * TickOutgoing lets the core send through Output. Errors that break the link meet in Fail, which
 * reports and then calls End. Ended is final, and callbacks may end the link at any point, so
 * state_ is tested again after them.
 */
#include "network/kcp/kcp_peer.h"

#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Norq::Network::Kcp {

using System::Format;

namespace {
constexpr const char* kUnexpectedIncoming = "{0}: unexpected Exception: {1}";
constexpr const char* kUnexpectedOutgoing = "{0}: unexpected exception: {1}";
}  // namespace

// Runs a step and turns its exceptions into the end of the link. Exceptions thrown by the owner's
// callbacks inside the step are caught as well and count as Unexpected. The socket case stands
// first so that it is reported as a closed connection.
template <class Step>
void KcpPeer::Guarded(const char* unexpectedText, Step&& step) {
    try {
        step();
    } catch (const System::SocketException& e) {
        Fail(ErrorCode::ConnectionClosed, ConnectionClosedText(name_, e));
    } catch (const std::exception& e) {
        Fail(ErrorCode::Unexpected, Format(unexpectedText, name_, System::ExceptionText(e)));
    }
}

// start_ is read from clock_, so clock_ has to be initialised before it.
KcpPeer::KcpPeer(std::string name, bool server, const KcpConfig& config, KcpClock clock, RawSend send,
                 Events events)
    : name_(std::move(name)),
      server_(server),
      config_(config),
      clock_(clock ? std::move(clock) : SteadyClock()),
      send_(std::move(send)),
      events_(std::move(events)),
      start_(clock_()),
      reliableMax_(Kcp::ReliableMaxMessageSize(config.ReceiveWindowSize)),
      kcp_(kConversation, [this](const uint8_t* data, size_t size) { Output(data, size); }),
      datagram_(kDatagramSize) {
    // The interval is capped before the cast to int. The last argument turns congestion control
    // off, hence the negation.
    kcp_.SetNoDelay(config.NoDelay ? 1 : 0, static_cast<int>(std::min<uint32_t>(config.Interval, 5000)),
                    config.FastResend, !config.CongestionWindow);
    kcp_.SetWindowSize(config.SendWindowSize, config.ReceiveWindowSize);
    // 1199 bytes, which leaves room in the 1200-byte datagram_ for the channel byte that Output
    // puts in front.
    kcp_.SetMtu(kKcpMtu);
    kcp_.SetDeadLink(config.MaxRetransmit);
    // One byte more than the largest content, for the kind byte: a window of 4096 gives 298449 + 1
    // = 298450 bytes.
    message_.resize(static_cast<size_t>(reliableMax_) + 1);
    kcp_.Update(0);  // the protocol clock starts now
}

// Called by the KCP core with a finished packet, which leaves behind the channel byte as one
// datagram. After a socket error, further packets are dropped until RethrowSocketError or End
// clears it.
void KcpPeer::Output(const uint8_t* data, size_t size) {
    // The core must not see an exception: keep the first socket error for the caller.
    if (socketError_) return;
    datagram_[0] = static_cast<uint8_t>(KcpChannel::Reliable);
    std::memcpy(datagram_.data() + 1, data, size);
    try {
        send_(std::span<const uint8_t>(datagram_.data(), size + 1));
    } catch (const System::SocketException&) {
        socketError_ = std::current_exception();
    }
}

// Raises the error kept by Output once the core has returned. It is cleared first, because Guarded
// then calls Fail and End, and with the error still set Output would drop the disconnect message
// without trying to send it.
void KcpPeer::RethrowSocketError() {
    if (!socketError_) return;
    auto error = socketError_;
    socketError_ = nullptr;
    std::rethrow_exception(error);
}

// Tells the owner without ending the link; Send uses it directly for oversized messages, after
// which the link goes on.
void KcpPeer::Report(ErrorCode code, const std::string& text) {
    if (events_.onError) events_.onError(code, text);
}

// The error is reported before the end, so onError runs ahead of onDisconnected. If onError ends
// the link itself, the End below returns at once and the disconnect is not reported twice.
void KcpPeer::Fail(ErrorCode code, const std::string& text) {
    if (state_ == KcpState::Ended) return;
    Report(code, text);
    End();
}

void KcpPeer::End() {
    if (state_ == KcpState::Ended) return;
    // Tell the peer, best effort: a broken socket is why many links end.
    SendReliable(KcpHeader::Disconnect);
    // Flushed here because TickOutgoing does nothing once the state is Ended.
    kcp_.Flush();
    socketError_ = nullptr;
    // Set before the callback, so onDisconnected sees an ended link and a nested End has no
    // effect.
    state_ = KcpState::Ended;
    if (events_.onDisconnected) events_.onDisconnected();
}

void KcpPeer::Disconnect() {
    if (state_ == KcpState::Authenticated) End();
}

// Puts the kind byte in front of the content and hands both to the core as one message. Nothing
// here flushes, so callers that need it sent at once flush themselves. A refusal by the core is
// reported but does not end the link.
void KcpPeer::SendReliable(KcpHeader kind, std::span<const uint8_t> content) {
    outgoing_.resize(content.size() + 1);
    outgoing_[0] = static_cast<uint8_t>(kind);
    // An empty span may have a null data pointer, which memcpy must not be given.
    if (!content.empty()) std::memcpy(outgoing_.data() + 1, content.data(), content.size());
    int result = kcp_.Send(outgoing_);
    if (result < 0) {
        Report(ErrorCode::InvalidSend,
               Format("{0}: Send failed with error={1} for content with length={2}", name_, result, content.size()));
    }
}

void KcpPeer::SendHandshake() {
    Guarded(kUnexpectedOutgoing, [&] {
        SendReliable(KcpHeader::Handshake);
        // Sent at once instead of at the first TickOutgoing; a socket error from this flush ends
        // the link through Guarded.
        kcp_.Flush();
        RethrowSocketError();
    });
}

// False means the datagram was not used: the link had ended, it was empty, or the core refused it.
// A datagram that makes the link fail still returns true.
bool KcpPeer::RawInput(std::span<const uint8_t> datagram) {
    if (state_ == KcpState::Ended || datagram.empty()) return false;
    std::span<const uint8_t> rest = datagram.subspan(1);
    switch (datagram[0]) {
        case static_cast<uint8_t>(KcpChannel::Reliable): {
            int result = kcp_.Input(rest);
            // A malformed reliable packet costs only a warning, unlike an unknown channel byte,
            // which ends the link.
            if (result < 0) {
                KcpLog::Warning(Format("{0}: Input failed with error={1} for buffer with length={2}", name_, result,
                                       rest.size()));
                return false;
            }
            return true;
        }
        case static_cast<uint8_t>(KcpChannel::Unreliable):
            if (state_ != KcpState::Authenticated) {
                Fail(ErrorCode::InvalidReceive,
                     Format("{0}: received unreliable message in state {1}. Disconnecting the connection.", name_,
                            ToText(state_)));
                return true;
            }
            // Unreliable data also counts as a sign of life for the time-out in TickIncoming.
            lastReceive_ = Now();
            // RawInput runs outside the guard of TickIncoming, so the callback needs its own.
            Guarded(kUnexpectedIncoming, [&] {
                if (events_.onData) events_.onData(rest, KcpChannel::Unreliable);
            });
            return true;
        default:
            Fail(ErrorCode::InvalidReceive,
                 Format("{0}: Disconnecting connection because of invalid channel header: {1}", name_, datagram[0]));
            return true;
    }
}

// Takes the next complete message from the core, or returns false when there is none or the link
// has just failed. The content is a view into message_ and is overwritten by the next call, so a
// receiver that keeps the data must copy it.
bool KcpPeer::TakeMessage(uint8_t& kind, std::span<const uint8_t>& content) {
    int size = kcp_.PeekSize();
    if (size < 0) return false;
    // Tested before Receive, so a message larger than the buffer is never copied into it.
    if (static_cast<size_t>(size) > message_.size()) {
        Fail(ErrorCode::InvalidReceive,
             Format("{0}: possible allocation attack for msgSize {1} > buffer {2}. Disconnecting the connection.", name_,
                    size, message_.size()));
        return false;
    }
    int received = kcp_.Receive(message_);
    // An empty message has no kind byte: as broken as a failed receive.
    if (received <= 0) {
        Fail(ErrorCode::InvalidReceive, Format("{0}: Receive failed with error={1}. closing connection.", name_, received));
        return false;
    }
    lastReceive_ = Now();
    kind = message_[0];
    content = std::span<const uint8_t>(message_.data() + 1, static_cast<size_t>(received) - 1);
    return true;
}

// Handles at most one message per tick; whatever follows the handshake in the stream is left for
// TickAuthenticated on a later tick.
void KcpPeer::TickHandshaking() {
    uint8_t kind;
    std::span<const uint8_t> content;
    if (!TakeMessage(kind, content)) return;
    switch (kind) {
        case static_cast<uint8_t>(KcpHeader::Handshake):
            // Queued before onAuthenticated runs, so the answer precedes any data the callback
            // sends on the ordered stream.
            if (server_) SendReliable(KcpHeader::Handshake);
            // Set before the callback, because Send refuses data in any other state and the owner
            // may want to send right away.
            state_ = KcpState::Authenticated;
            if (events_.onAuthenticated) events_.onAuthenticated();
            break;
        case static_cast<uint8_t>(KcpHeader::Data):
        case static_cast<uint8_t>(KcpHeader::Disconnect):
            Fail(ErrorCode::InvalidReceive,
                 Format("{0}: received invalid header {1} while Connected. Disconnecting the connection.", name_,
                        ToText(static_cast<KcpHeader>(kind))));
            break;
        default:  // pings and unknown kinds
            break;
    }
}

void KcpPeer::TickAuthenticated() {
    uint8_t kind;
    std::span<const uint8_t> content;
    // The state is tested before each message, since onData or a disconnect message may have ended
    // the link; messages left in the core are then not delivered.
    while (state_ == KcpState::Authenticated && TakeMessage(kind, content)) {
        switch (kind) {
            case static_cast<uint8_t>(KcpHeader::Data):
                if (content.empty()) {
                    Fail(ErrorCode::InvalidReceive,
                         Format("{0}: received empty Data message while Authenticated. Disconnecting the connection.",
                                name_));
                } else if (events_.onData) {
                    events_.onData(content, KcpChannel::Reliable);
                }
                break;
            case static_cast<uint8_t>(KcpHeader::Disconnect):
                KcpLog::Info(Format("{0}: received disconnect message", name_));
                End();
                break;
            case static_cast<uint8_t>(KcpHeader::Handshake):
                KcpLog::Warning(
                    Format("{0}: received invalid header Handshake while Authenticated. Disconnecting the connection.",
                           name_));
                End();
                break;
            default:  // pings and unknown kinds
                break;
        }
    }
}

void KcpPeer::TickIncoming() {
    if (state_ == KcpState::Ended) return;
    Guarded(kUnexpectedIncoming, [&] {
        const uint64_t now = Now();
        // With a time-out of 10000 ms and the last message at 2500, the first tick at 12500 or
        // later ends the link. Pings count too, because TakeMessage notes the time for every kind.
        if (lastReceive_ + config_.Timeout <= now) {
            Fail(ErrorCode::Timeout,
                 Format("{0}: Connection timed out after not receiving any message for {1}ms. Disconnecting.", name_,
                        config_.Timeout));
            return;
        }
        if (kcp_.IsDeadLink()) {
            Fail(ErrorCode::Timeout,
                 Format("{0}: dead_link detected: a message was retransmitted {1} times without ack. Disconnecting.",
                        name_, config_.MaxRetransmit));
            return;
        }
        // Sent while handshaking as well as afterwards; a ping at 3000 is followed by the next one
        // on the first tick at 4000 or later.
        if (now >= lastPing_ + kPingInterval) {
            SendReliable(KcpHeader::Ping);
            lastPing_ = now;
        }
        // Both directions count together: 6000 segments waiting to be sent and 4000 awaiting
        // acknowledgement make 10000, which already ends the link.
        const size_t total = kcp_.ReceiveQueueCount() + kcp_.SendQueueCount() + kcp_.ReceiveBufferCount() +
                             kcp_.SendBufferCount();
        if (total >= kQueueDisconnectThreshold) {
            Fail(ErrorCode::Congestion,
                 Format("{0}: disconnecting connection because it can't process data fast enough.\n"
                        "Queue total {1}>={2}. rcv_queue={3} snd_queue={4} rcv_buf={5} snd_buf={6}\n"
                        "* Send less or smaller messages, or check that the other end keeps up.\n"
                        "* Or perhaps the network is simply too slow on this device.",
                        name_, total, kQueueDisconnectThreshold, kcp_.ReceiveQueueCount(), kcp_.SendQueueCount(),
                        kcp_.ReceiveBufferCount(), kcp_.SendBufferCount()));
            return;
        }
        if (state_ == KcpState::Handshaking)
            TickHandshaking();
        else
            TickAuthenticated();
    });
}

void KcpPeer::TickOutgoing() {
    if (state_ == KcpState::Ended) return;
    Guarded(kUnexpectedOutgoing, [&] {
        // The core works with 32-bit milliseconds, a range that wraps after about 49.7 days.
        const auto now = static_cast<uint32_t>(Now());
        kcp_.Update(now);
        // What this tick queued leaves now, not at the next interval.
        kcp_.FlushNew(now);
        // Comes after both core calls, so an error from either one ends the link in this tick.
        RethrowSocketError();
    });
}

// Reliable content is queued for the next flush, unreliable content leaves at once. Calls before
// authentication or after the end are dropped with a warning.
void KcpPeer::Send(std::span<const uint8_t> content, KcpChannel channel) {
    if (state_ != KcpState::Authenticated) {
        KcpLog::Warning(Format("{0}: can't send because the link is not authenticated: {1}", name_, ToText(state_)));
        return;
    }
    // An empty reliable message would make the receiver end the link anyway, see
    // TickAuthenticated.
    if (content.empty()) {
        Fail(ErrorCode::InvalidSend, Format("{0}: tried sending empty message. This should never happen. Disconnecting.",
                                            name_));
        return;
    }
    if (channel == KcpChannel::Reliable) {
        if (content.size() > reliableMax_) {
            Report(ErrorCode::InvalidSend,
                   Format("{0}: Failed to send reliable message of size {1} because it's larger than "
                          "ReliableMaxMessageSize={2}",
                          name_, content.size(), reliableMax_));
            return;
        }
        SendReliable(KcpHeader::Data, content);
        return;
    }
    // At most 1199 bytes, which together with the channel byte exactly fill datagram_.
    if (content.size() > kUnreliableMaxMessageSize) {
        Report(ErrorCode::InvalidSend,
               Format("{0}: Failed to send unreliable message of size {1} because it's larger than "
                      "UnreliableMaxMessageSize={2}",
                      name_, content.size(), kUnreliableMaxMessageSize));
        return;
    }
    datagram_[0] = static_cast<uint8_t>(KcpChannel::Unreliable);
    std::memcpy(datagram_.data() + 1, content.data(), content.size());
    // The core is not involved here, so a socket error can go straight to Guarded without being
    // kept first.
    Guarded(kUnexpectedOutgoing, [&] { send_(std::span<const uint8_t>(datagram_.data(), content.size() + 1)); });
}

}  // namespace Norq::Network::Kcp
