#pragma once
// The KCP link client: a UDP socket connected to the game server (the kernel drops
// datagrams from anyone else), one KCP conversation, ticked by its owner. Every
// callback runs inside Connect, Tick, Send or Disconnect.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "network/kcp/kcp_link.h"
#include "network/kcp/kcp_peer.h"
#include "network/kcp/udp_socket.h"

namespace Norq::Network::Kcp {

class KcpClient {
public:
    using DataHandler = std::function<void(std::span<const uint8_t>, KcpChannel)>;
    using ErrorHandler = std::function<void(ErrorCode, const std::string&)>;

    KcpClient(std::function<void()> onConnected, DataHandler onData, std::function<void()> onDisconnected,
              ErrorHandler onError, KcpClock clock = SteadyClock());
    KcpClient(const KcpClient&) = delete;
    KcpClient& operator=(const KcpClient&) = delete;
    ~KcpClient();

    // Resolves, opens the socket and sends the handshake. With an authenticated link
    // it only warns; a handshake still under way is abandoned for the new one.
    void Connect(const std::string& address, uint16_t port, const KcpConfig& config = {});
    // One frame as a data message (or an unreliable datagram); only when authenticated.
    void Send(std::span<const uint8_t> data, KcpChannel channel = KcpChannel::Reliable);
    // Ends an authenticated link: the disconnect message goes out, the end is reported.
    void Disconnect();
    // Ends the connection in any state, a handshake under way included: the disconnect
    // message goes out (best effort) and the end is reported. Nothing once ended.
    void End();
    // Reads waiting datagrams, handles messages and time-outs, flushes KCP.
    void Tick();
    void TickIncoming();
    void TickOutgoing();

    // The link is up (the server's handshake arrived).
    bool Connected() const;
    KcpState State() const;
    uint16_t LocalPort() const;
    // The KCP core of the current connection, or null.
    const Platform::Kcp::Kcp* Core() const;

    static constexpr const char* kConnectionName = "KcpClientConnection";

private:
    // Outlives the client while one of its calls runs, so a callback may destroy
    // the client or connect anew: the old connection is then detached and silent.
    struct Connection {
        UdpSocket socket;
        std::unique_ptr<KcpPeer> peer;
        std::vector<uint8_t> buffer = std::vector<uint8_t>(kDatagramSize);
        bool detached = false;
    };
    static void RawReceive(const std::shared_ptr<Connection>& c);
    static void Incoming(const std::shared_ptr<Connection>& c);
    void Failed(ErrorCode code, const std::string& text);
    void Detach();

    std::function<void()> onConnected_;
    DataHandler onData_;
    std::function<void()> onDisconnected_;
    ErrorHandler onError_;
    KcpClock clock_;
    std::shared_ptr<Connection> conn_;
    // Counts Connect calls; it dies with the client. A failed attempt whose error
    // callback connected anew or destroyed the client reports nothing more.
    std::shared_ptr<uint64_t> attempt_ = std::make_shared<uint64_t>(0);
};

}  // namespace Norq::Network::Kcp
