/*
 * Runs one KCP link over a connected UDP socket and passes its events to the owner's callbacks.
 * Connect builds a Connection holding the socket and a KcpPeer; the peer sends through the socket,
 * and ticks feed received datagrams back into the peer. Any callback may destroy the client or
 * connect again, so the methods work on a local shared pointer and test its detached flag after
 * steps that can call back. An ended connection stays in conn_ until the next Connect or the
 * destructor.
 */
#include "network/kcp/kcp_client.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Norq::Network::Kcp {

using System::Format;

KcpClient::KcpClient(std::function<void()> onConnected, DataHandler onData, std::function<void()> onDisconnected,
                     ErrorHandler onError, KcpClock clock)
    : onConnected_(std::move(onConnected)),
      onData_(std::move(onData)),
      onDisconnected_(std::move(onDisconnected)),
      onError_(std::move(onError)),
      clock_(clock ? std::move(clock) : SteadyClock()) {}

KcpClient::~KcpClient() { Detach(); }

// Silences the connection without ending its peer, so the owner gets no disconnect callback for
// it. The flag matters because a running call may still hold the Connection after conn_ lets go.
void KcpClient::Detach() {
    if (conn_) conn_->detached = true;
    conn_.reset();
}

// Reports a Connect that failed before a peer existed, error first, then the disconnect. The weak
// pointer detects a client destroyed by onError_, the number a newer Connect; in both cases the
// second callback is skipped.
void KcpClient::Failed(ErrorCode code, const std::string& text) {
    std::weak_ptr<uint64_t> attempt = attempt_;
    const uint64_t mine = *attempt_;
    if (onError_) onError_(code, text);
    auto current = attempt.lock();
    if (!current || *current != mine) return;
    if (onDisconnected_) onDisconnected_();
}

void KcpClient::Connect(const std::string& address, uint16_t port, const KcpConfig& config) {
    if (Connected()) {
        KcpLog::Warning("KcpClient: already connected!");
        return;
    }
    // Counted before any step that can call back, so that Failed can tell this attempt from a
    // later one.
    ++*attempt_;
    Detach();
    auto server = UdpSocket::Resolve(address, port);
    if (!server) {
        Failed(ErrorCode::DnsResolve, "Failed to resolve host: " + address);
        return;
    }
    auto c = std::make_shared<Connection>();
    try {
        c->socket.Open();
        if (config.MaximizeSendReceiveBuffersToOSLimit) c->socket.MaximizeBuffers();
        c->socket.Connect(*server);
    } catch (const System::SocketException& e) {
        Failed(ErrorCode::ConnectionClosed,
               ConnectionClosedText(kConnectionName, e));
        return;
    }
    // The callbacks are owned by the peer, which the Connection owns. A shared pointer captured
    // here would form a cycle and keep the Connection alive forever.
    Connection* raw = c.get();
    KcpPeer::Events events;
    events.onAuthenticated = [this, raw] {
        if (!raw->detached && onConnected_) onConnected_();
    };
    events.onData = [this, raw](std::span<const uint8_t> data, KcpChannel channel) {
        if (!raw->detached && onData_) onData_(data, channel);
    };
    // The socket is closed even for a detached connection; only the report to the owner is held
    // back.
    events.onDisconnected = [this, raw] {
        raw->socket.Close();
        if (!raw->detached && onDisconnected_) onDisconnected_();
    };
    events.onError = [this, raw](ErrorCode code, const std::string& text) {
        if (!raw->detached && onError_) onError_(code, text);
    };
    c->peer = std::make_unique<KcpPeer>(
        kConnectionName, false, config, clock_, [raw](std::span<const uint8_t> datagram) { raw->socket.Send(datagram); },
        std::move(events));
    // Stored only once the peer exists, because State and Core dereference it, and before the
    // handshake, so that a callback fired by a failing send already sees this connection.
    conn_ = c;
    c->peer->SendHandshake();
    if (!c->detached) RawReceive(c);
}

// Static, like Incoming, because a callback run from here may have destroyed the client.
void KcpClient::RawReceive(const std::shared_ptr<Connection>& c) {
    KcpPeer& peer = *c->peer;
    try {
        while (peer.State() != KcpState::Ended && !c->detached) {
            size_t size = 0;
            if (!c->socket.Receive(c->buffer, size)) break;
            // Has to come before the span is built: the buffer holds 1200 bytes, and a larger size
            // would reach past its end.
            if (size > kDatagramSize) {
                peer.Fail(ErrorCode::InvalidReceive,
                          Format("KCP ClientConnection: message of size {0} does not fit into buffer of size {1}. The "
                                 "excess was silently dropped. Disconnecting.",
                                 size, kDatagramSize));
                break;
            }
            peer.RawInput(std::span<const uint8_t>(c->buffer.data(), size));
        }
    } catch (const System::SocketException& e) {
        // Typically the server's port refused us (ICMP): end the attempt instead of
        // waiting for the time-out, and say why.
        KcpLog::Info("KCP ClientConnection: looks like the other end has closed the connection. This is fine: " +
                     e.Message());
        peer.Fail(ErrorCode::ConnectionClosed,
                  ConnectionClosedText(kConnectionName, e));
    }
}

void KcpClient::Incoming(const std::shared_ptr<Connection>& c) {
    if (c->peer->State() == KcpState::Ended) return;
    RawReceive(c);
    // Messages are handled after all waiting datagrams are in, and not at all if a callback
    // replaced the connection meanwhile.
    if (!c->detached) c->peer->TickIncoming();
}

void KcpClient::Send(std::span<const uint8_t> data, KcpChannel channel) {
    auto c = conn_;
    if (!c) {
        KcpLog::Warning("KcpClient: can't send because not connected!");
        return;
    }
    c->peer->Send(data, channel);
}

void KcpClient::Disconnect() {
    auto c = conn_;
    if (c) c->peer->Disconnect();
}

void KcpClient::End() {
    auto c = conn_;
    if (c && !c->detached) c->peer->End();
}

// Only the local copy of the connection is touched once a callback may have run.
void KcpClient::Tick() {
    auto c = conn_;
    if (!c) return;
    Incoming(c);
    if (!c->detached) c->peer->TickOutgoing();
}

void KcpClient::TickIncoming() {
    if (auto c = conn_) Incoming(c);
}

void KcpClient::TickOutgoing() {
    if (auto c = conn_) c->peer->TickOutgoing();
}

bool KcpClient::Connected() const { return conn_ && conn_->peer->State() == KcpState::Authenticated; }

KcpState KcpClient::State() const { return conn_ ? conn_->peer->State() : KcpState::Ended; }

uint16_t KcpClient::LocalPort() const { return conn_ ? conn_->socket.LocalPort() : 0; }

const Platform::Kcp::Kcp* KcpClient::Core() const { return conn_ ? &conn_->peer->Core() : nullptr; }

}  // namespace Norq::Network::Kcp
