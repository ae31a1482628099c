#pragma once
// The transport the system uses: a KcpClient driven entirely on the main thread.
// Everything happens inside Tick, CreateConnect, Send, Disconnect or Dispose, so its
// events reach the session without a hand-over. Frames sent before the link is up
// wait in a queue and go out, in order, just before OnConnect is raised.
//
// Threads: the main thread only, as every class whose header says nothing else.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "network/base/network_protocol.h"
#include "network/kcp/kcp_client.h"
#include "network/kcp/kcp_link.h"

namespace Main::Network {

class KcpNetworkServerSingleThread : public Base::INetworkProtocol {
    NORQ_OBJECT(KcpNetworkServerSingleThread)
public:
    // The link's timers run on `clock` (a monotonic clock in ms; steady by default).
    explicit KcpNetworkServerSingleThread(Norq::Network::Kcp::KcpClock clock = {});
    ~KcpNetworkServerSingleThread() override;

    // Read by CreateConnect: a change affects the next connection.
    int32_t FastResend = 2;
    bool CongestionWindow = false;
    uint32_t SendWindowSize = 4096;
    uint32_t ReceiveWindowSize = 4096;
    uint32_t MaxRetransmit = 40;
    bool NonAlloc = true;  // kept for the settings surface; no effect
    bool MaximizeSendReceiveBuffersToOSLimit = true;

    static constexpr bool NoDelay = true;
    static constexpr uint32_t Interval = 10;    // ms
    static constexpr uint32_t Timeout = 10000;  // ms without a complete message

    ConnectHandler OnConnect() const override { return onConnect_; }
    void SetOnConnect(ConnectHandler handler) override { onConnect_ = std::move(handler); }
    ErrorHandler OnError() const override { return onError_; }
    void SetOnError(ErrorHandler handler) override { onError_ = std::move(handler); }
    ResponseHandler OnResponse() const override { return onResponse_; }
    void SetOnResponse(ResponseHandler handler) override { onResponse_ = std::move(handler); }
    DisconnectedHandler OnDisconnected() const override { return onDisconnected_; }
    void SetOnDisconnected(DisconnectedHandler handler) override { onDisconnected_ = std::move(handler); }
    GetOpcodeHandler OnGetOpcode() const override { return onGetOpcode_; }
    void SetOnGetOpcode(GetOpcodeHandler handler) override { onGetOpcode_ = std::move(handler); }

    // With the link up the frame goes to the client at once (no copy); otherwise a copy
    // waits for the link. Nothing is kept after Dispose.
    void Send(std::span<const uint8_t> frame) override;
    // The largest data message of the receive window the connection uses.
    size_t MaxFrameSize() const override;
    // Empties the queue and connects; with a live link the client only warns. An
    // attempt still in its handshake, or a link whose error was reported and whose end
    // is still to come (a reconnect from the error notice), is superseded silently:
    // its end is not reported (the new attempt's will be).
    void CreateConnect(const std::string& host, uint16_t port) override;
    // Ends the link. Each attempt ends with exactly one OnDisconnected: with the link up
    // the client reports it; during the handshake this call abandons the attempt and
    // reports it; otherwise nothing is raised.
    void Disconnect() override;
    void Tick() override;
    // Disconnect, drop the client and the subscribers of OnDisconnected, OnConnect,
    // OnError and OnResponse. Final.
    void Dispose() override;

    // The link is up (the server's handshake arrived).
    bool IsLinkUp() const { return client_ && client_->Connected(); }
    // Frames waiting for the link.
    size_t QueuedCount() const { return sendQueue_.size(); }
    // The KCP link's client, null after Dispose (tests read its state).
    const Norq::Network::Kcp::KcpClient* Client() const { return client_.get(); }

private:
    std::unique_ptr<Norq::Network::Kcp::KcpClient> MakeClient();
    Norq::Network::Kcp::KcpConfig Config() const;
    void OnKcpConnected();
    void OnKcpData(std::span<const uint8_t> data, Norq::Network::Kcp::KcpChannel channel);
    void OnKcpDisconnected();
    void OnKcpError(Norq::Network::Kcp::ErrorCode code, const std::string& text);

    ConnectHandler onConnect_;
    ErrorHandler onError_;
    ResponseHandler onResponse_;
    DisconnectedHandler onDisconnected_;
    GetOpcodeHandler onGetOpcode_;

    Norq::Network::Kcp::KcpClock clock_;
    std::string address_;
    uint16_t port_ = 0;
    uint16_t channel_;
    uint32_t receiveWindow_ = 4096;  // of the last CreateConnect: bounds the frames
    std::unique_ptr<Norq::Network::Kcp::KcpClient> client_;
    std::deque<std::vector<uint8_t>> sendQueue_;
    bool attemptOpen_ = false;  // a CreateConnect whose end is not reported yet
    bool linkFailed_ = false;   // an error was reported on the current link, its end not yet
    uint64_t ends_ = 0;         // ends reported
};

}  // namespace Main::Network
