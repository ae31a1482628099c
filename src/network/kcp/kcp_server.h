#pragma once
// The game server's side of the KCP link: one conversation per client address on one
// UDP socket. It answers handshakes, pings, sends data and disconnects. Tests,
// benchmarks and the demo server run against it. Every callback runs inside Tick,
// Send or Disconnect and may stop or destroy the server: the forgotten connections
// then report and send nothing more.

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "network/kcp/kcp_link.h"
#include "network/kcp/kcp_peer.h"
#include "network/kcp/udp_socket.h"
#include "platform/core/liveness.h"

namespace Norq::Network::Kcp {

class KcpServer {
public:
    struct Events {
        std::function<void(int id)> onConnected;
        std::function<void(int id, std::span<const uint8_t>, KcpChannel)> onData;
        std::function<void(int id)> onDisconnected;
        std::function<void(int id, ErrorCode, const std::string&)> onError;
    };

    KcpServer(Events events, KcpConfig config = {}, KcpClock clock = SteadyClock());
    KcpServer(const KcpServer&) = delete;
    KcpServer& operator=(const KcpServer&) = delete;
    ~KcpServer();

    // Binds the socket (port 0: any free port); raises System::SocketException.
    void Start(uint16_t port, const std::string& address = "127.0.0.1");
    // Closes the socket and forgets every connection without a word to the clients.
    void Stop();
    uint16_t LocalPort() const { return socket_.LocalPort(); }

    void Send(int id, std::span<const uint8_t> data, KcpChannel channel = KcpChannel::Reliable);
    void Disconnect(int id);
    void Tick();

    size_t ConnectionCount() const;
    bool IsAuthenticated(int id) const;
    // The KCP core of a connection, or null.
    const Platform::Kcp::Kcp* Core(int id) const;

    static constexpr const char* kConnectionName = "KcpServerConnection";

private:
    struct Connection {
        int id = 0;
        sockaddr_in address{};
        std::unique_ptr<KcpPeer> peer;
        bool detached = false;  // forgotten by a stopped or destroyed server: silent
    };
    std::shared_ptr<Connection> Create(const sockaddr_in& from);
    void Receive();
    void RemoveEnded();
    std::shared_ptr<Connection> Find(int id) const;
    void DetachAll();

    Events events_;
    KcpConfig config_;
    KcpClock clock_;
    UdpSocket socket_;
    std::unordered_map<uint64_t, std::shared_ptr<Connection>> byAddress_;
    std::unordered_map<int, std::shared_ptr<Connection>> byId_;
    int nextId_ = 1;
    std::vector<uint8_t> buffer_;
    System::Liveness liveness_;
};

}  // namespace Norq::Network::Kcp
