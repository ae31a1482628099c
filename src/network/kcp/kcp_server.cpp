/*
 * Runs KCP links for many clients over one UDP socket and reports them to the owner by integer id.
 * Tick drains the socket into the peers, lets them handle what arrived, lets them send, then drops
 * the ended ones. Two maps share each connection: by address for arriving datagrams, by id for the
 * owner's calls. A callback may stop or destroy the server midway, so running code holds
 * connections by shared pointer, forgotten ones are marked detached, and a liveness watch is read
 * before members are touched again.
 */
#include "network/kcp/kcp_server.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Norq::Network::Kcp {

using System::Format;

namespace {

// Packs IPv4 address and port into 48 bits without overlap, both left in network byte order:
// s_addr 2 with sin_port 5 gives 2 * 65536 + 5 = 131077. The key serves only for lookup, so the
// byte order does not matter.
uint64_t AddressKey(const sockaddr_in& a) {
    return (static_cast<uint64_t>(a.sin_addr.s_addr) << 16) | a.sin_port;
}

}  // namespace

KcpServer::KcpServer(Events events, KcpConfig config, KcpClock clock)
    : events_(std::move(events)),
      config_(config),
      clock_(clock ? std::move(clock) : SteadyClock()),
      buffer_(kDatagramSize) {}

KcpServer::~KcpServer() { DetachAll(); }

void KcpServer::DetachAll() {
    for (auto& [id, c] : byId_) c->detached = true;
    for (auto& [key, c] : byAddress_) c->detached = true;
}

void KcpServer::Start(uint16_t port, const std::string& address) {
    auto local = UdpSocket::Resolve(address, port);
    if (!local) throw System::SocketException(11001, "Failed to resolve host: " + address);
    socket_.Open();
    if (config_.MaximizeSendReceiveBuffersToOSLimit) socket_.MaximizeBuffers();
    socket_.Bind(*local);
}

// Detaching must precede the clearing: a Tick in progress may still hold connections that the maps
// can no longer reach.
void KcpServer::Stop() {
    DetachAll();
    socket_.Close();
    byAddress_.clear();
    byId_.clear();
}

std::shared_ptr<KcpServer::Connection> KcpServer::Create(const sockaddr_in& from) {
    auto c = std::make_shared<Connection>();
    c->id = nextId_++;
    c->address = from;
    // The callbacks capture a plain pointer because the connection owns the peer and the peer owns
    // the callbacks; a shared pointer here would be a cycle that never frees.
    Connection* raw = c.get();
    int id = c->id;
    // A detached connection's peer may still run to the end of its call: it reaches
    // nothing of the server then.
    KcpPeer::Events events;
    events.onAuthenticated = [this, raw, id] {
        // The flag is tested before any server member, since `this` may be gone once it is set.
        if (!raw->detached && events_.onConnected) events_.onConnected(id);
    };
    events.onData = [this, raw, id](std::span<const uint8_t> data, KcpChannel channel) {
        if (!raw->detached && events_.onData) events_.onData(id, data, channel);
    };
    events.onDisconnected = [this, raw, id] {
        if (!raw->detached && events_.onDisconnected) events_.onDisconnected(id);
    };
    events.onError = [this, raw, id](ErrorCode code, const std::string& text) {
        if (!raw->detached && events_.onError) events_.onError(id, code, text);
    };
    c->peer = std::make_unique<KcpPeer>(
        kConnectionName, true, config_, clock_,
        [this, raw](std::span<const uint8_t> datagram) {
            if (!raw->detached) socket_.Send(datagram, &raw->address);
        },
        std::move(events));
    return c;
}

void KcpServer::Receive() {
    System::Liveness::Watch watch(liveness_);
    // A callback that stops the server closes the socket, which ends this loop.
    while (socket_.IsOpen()) {
        size_t size = 0;
        sockaddr_in from{};
        try {
            if (!socket_.Receive(buffer_, size, &from)) return;
        } catch (const System::SocketException& e) {
            KcpLog::Warning(Format("KcpServer: receive failed: {0}", e.Message()));
            return;
        }
        auto found = byAddress_.find(AddressKey(from));
        // The copy keeps the connection alive if a callback clears the maps while its peer is
        // running.
        std::shared_ptr<Connection> c = found != byAddress_.end() ? found->second : nullptr;
        // The socket reports the real length, so a larger size means the buffer holds only the
        // start of the datagram. A known sender loses its link; an unknown one is ignored.
        if (size > kDatagramSize) {
            if (c)
                c->peer->Fail(ErrorCode::InvalidReceive,
                              Format("{0}: message of size {1} does not fit into buffer of size {2}. The excess was "
                                     "silently dropped. Disconnecting.",
                                     kConnectionName, size, kDatagramSize));
            if (watch.Destroyed()) return;
            continue;
        }
        std::span<const uint8_t> datagram(buffer_.data(), size);
        if (c) {
            c->peer->RawInput(datagram);
            if (watch.Destroyed()) return;
            continue;
        }
        // A new conversation starts only with KCP segments the core accepts.
        if (size == 0 || datagram[0] != static_cast<uint8_t>(KcpChannel::Reliable)) continue;
        c = Create(from);
        // Registered only after the core accepts the datagram, so a refused one leaves no entry.
        // Its id is still used up: if the first is refused, the next client gets 2.
        if (!c->peer->RawInput(datagram)) continue;
        byAddress_[AddressKey(from)] = c;
        byId_[c->id] = c;
    }
}

void KcpServer::RemoveEnded() {
    for (auto it = byId_.begin(); it != byId_.end();) {
        if (it->second->peer->State() == KcpState::Ended) {
            // The address is read through the entry, so this erase comes before the one by id.
            byAddress_.erase(AddressKey(it->second->address));
            it = byId_.erase(it);
        } else {
            ++it;
        }
    }
}

// The connections are held for the tick; after each call out only the watch is read
// until it says the server still exists.
void KcpServer::Tick() {
    System::Liveness::Watch watch(liveness_);
    Receive();
    if (watch.Destroyed()) return;
    // A separate list is walked because a callback may clear byId_ and invalidate its iterators.
    std::vector<std::shared_ptr<Connection>> all;
    all.reserve(byId_.size());
    for (auto& [id, c] : byId_) all.push_back(c);
    for (auto& c : all) {
        // Set when an earlier callback in this tick stopped the server.
        if (c->detached) continue;
        c->peer->TickIncoming();
        if (watch.Destroyed()) return;
    }
    for (auto& c : all) {
        if (c->detached) continue;
        c->peer->TickOutgoing();
        if (watch.Destroyed()) return;
    }
    RemoveEnded();
}

std::shared_ptr<KcpServer::Connection> KcpServer::Find(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void KcpServer::Send(int id, std::span<const uint8_t> data, KcpChannel channel) {
    if (auto c = Find(id)) c->peer->Send(data, channel);
}

void KcpServer::Disconnect(int id) {
    if (auto c = Find(id)) c->peer->Disconnect();
}

size_t KcpServer::ConnectionCount() const {
    size_t count = 0;
    // A link ended outside Tick stays in the maps until the next one, so it is filtered out here.
    for (auto& [id, c] : byId_) count += c->peer->State() != KcpState::Ended;
    return count;
}

bool KcpServer::IsAuthenticated(int id) const {
    auto c = Find(id);
    return c && c->peer->State() == KcpState::Authenticated;
}

// The pointer belongs to the connection and must not be kept past a Tick or Stop, which may free
// it.
const Platform::Kcp::Kcp* KcpServer::Core(int id) const {
    auto c = Find(id);
    return c ? &c->peer->Core() : nullptr;
}

}  // namespace Norq::Network::Kcp
