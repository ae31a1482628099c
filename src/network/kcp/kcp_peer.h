#pragma once
// One end of a KCP link: the link messages, handshake, keep-alive, time-outs, size
// limits and error reports over a KCP core. The client and the server mirror share
// it; they own the socket and hand it datagrams.

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "network/kcp/kcp_link.h"
#include "platform/kcp/kcp.h"

namespace Norq::Network::Kcp {

class KcpPeer {
public:
    struct Events {
        std::function<void()> onAuthenticated;
        std::function<void(std::span<const uint8_t>, KcpChannel)> onData;
        std::function<void()> onDisconnected;
        std::function<void(ErrorCode, const std::string&)> onError;
    };
    // Sends one datagram; may raise System::SocketException.
    using RawSend = std::function<void(std::span<const uint8_t>)>;

    // `name` starts the texts of errors and log lines. The server end answers the
    // handshake; the client end starts it.
    KcpPeer(std::string name, bool server, const KcpConfig& config, KcpClock clock, RawSend send, Events events);
    KcpPeer(const KcpPeer&) = delete;
    KcpPeer& operator=(const KcpPeer&) = delete;

    // Client: queues the handshake and sends it at once.
    void SendHandshake();
    // One datagram as read from the socket (size already checked). False when the
    // reliable part was refused by the core.
    bool RawInput(std::span<const uint8_t> datagram);
    void TickIncoming();
    void TickOutgoing();
    void Send(std::span<const uint8_t> content, KcpChannel channel);
    // Ends an authenticated link; does nothing during the handshake.
    void Disconnect();
    // Reports the error, then ends the link.
    void Fail(ErrorCode code, const std::string& text);
    // Sends the disconnect message and reports the end, once.
    void End();

    KcpState State() const { return state_; }
    const std::string& Name() const { return name_; }
    uint32_t ReliableMaxMessageSize() const { return reliableMax_; }
    const Platform::Kcp::Kcp& Core() const { return kcp_; }

private:
    uint64_t Now() const { return clock_() - start_; }
    void Report(ErrorCode code, const std::string& text);
    void SendReliable(KcpHeader kind, std::span<const uint8_t> content = {});
    void Output(const uint8_t* data, size_t size);
    void RethrowSocketError();
    bool TakeMessage(uint8_t& kind, std::span<const uint8_t>& content);
    void TickHandshaking();
    void TickAuthenticated();
    // Runs one step of the link: a socket error ends it as closed, any other error as
    // unexpected with the given text ("{0}: unexpected Exception: {1}" incoming,
    // "... exception ..." outgoing).
    template <class Step>
    void Guarded(const char* unexpectedText, Step&& step);

    std::string name_;
    bool server_;
    KcpConfig config_;
    KcpClock clock_;
    RawSend send_;
    Events events_;
    uint64_t start_;
    uint64_t lastReceive_ = 0;
    uint64_t lastPing_ = 0;
    uint32_t reliableMax_;
    KcpState state_ = KcpState::Handshaking;
    std::exception_ptr socketError_;  // raised by the socket inside the core's output
    Platform::Kcp::Kcp kcp_;
    std::vector<uint8_t> datagram_;
    std::vector<uint8_t> message_;   // one received link message: kind byte and content
    std::vector<uint8_t> outgoing_;  // one link message to send
};

}  // namespace Norq::Network::Kcp
