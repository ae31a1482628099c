#pragma once
// The worker-thread KCP transport: a KcpClient (on the steady clock by default), owned
// and ticked by the worker of ANetworkThread, with the settings of the main-thread
// transport. For the hot-update module; the system itself uses
// KcpNetworkServerSingleThread.
//
// Threads: as ANetworkThread. The public calls (CreateConnect, Send, Disconnect, Tick,
// Dispose, the subscriptions) are the main thread's; the client overrides run on the
// worker only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "network/kcp/kcp_client.h"
#include "network/kcp/kcp_link.h"
#include "network/transport/network_thread.h"

namespace Main::Network {

class KcpNetworkServerInThread : public ANetworkThread {
    NORQ_OBJECT(KcpNetworkServerInThread)
public:
    KcpNetworkServerInThread();
    // The link's monotonic ms clock, read on the worker (steady by default).
    explicit KcpNetworkServerInThread(Norq::Network::Kcp::KcpClock clock);
    // Ends the worker before the client it ticks goes.
    ~KcpNetworkServerInThread() override;

    // Main thread; read by CreateConnect: a change affects the next connection.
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

    // The largest data message of the receive window the connection uses.
    size_t MaxFrameSize() const override;
    // Takes the settings, then connects on the worker.
    void CreateConnect(const std::string& host, uint16_t port) override;

protected:
    bool IsClientConnected() override;
    void InitClient() override;
    void TickClient() override;
    void SendToClient(std::span<const uint8_t> frame) override;
    void ConnectClient(const std::string& host, uint16_t port) override;
    // With the link up the disconnect message goes out and the end is reported; during
    // the handshake the attempt is abandoned the same way.
    void DisconnectClient() override;

private:
    Norq::Network::Kcp::KcpConfig Config() const;
    void OnKcpConnected();
    void OnKcpDisconnected();

    const uint16_t channel_;
    const Norq::Network::Kcp::KcpClock clock_;
    uint32_t receiveWindow_ = 4096;  // of the last CreateConnect: bounds the frames
    bool connecting_ = false;        // a CreateConnect was made
    // Handed from CreateConnect to the worker.
    mutable std::mutex configMutex_;
    Norq::Network::Kcp::KcpConfig config_;
    // Worker thread.
    std::unique_ptr<Norq::Network::Kcp::KcpClient> client_;
    std::string linkHost_;
    uint16_t linkPort_ = 0;
};

}  // namespace Main::Network
