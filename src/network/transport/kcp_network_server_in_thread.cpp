/*
 * Drives a KcpClient on the worker of ANetworkThread. CreateConnect, on the main thread, leaves a
 * copy of the settings under configMutex_; ConnectClient picks it up on the worker, and the
 * client's callbacks pass connection, data, errors and end to the base class. InitClient has to
 * run before the other client overrides, which, except IsClientConnected, use client_ without a
 * null check.
 */
#include "network/transport/kcp_network_server_in_thread.h"

#include "network/transport/kcp_transport_config.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"

namespace Main::Network {

using Norq::Game::LogType;
using Norq::Network::Kcp::ErrorCode;
using Norq::Network::Kcp::KcpChannel;
using Norq::Network::Kcp::KcpClient;
using Norq::Network::Kcp::KcpConfig;

namespace {
constexpr const char* kTag = "主工程_Network";
}

KcpNetworkServerInThread::KcpNetworkServerInThread() : KcpNetworkServerInThread(Norq::Network::Kcp::SteadyClock()) {}

KcpNetworkServerInThread::KcpNetworkServerInThread(Norq::Network::Kcp::KcpClock clock)
    : channel_(Channels::Reliable), clock_(clock ? std::move(clock) : Norq::Network::Kcp::SteadyClock()) {}

// Has to happen here: after this body client_ is destroyed and the worker's virtual calls no
// longer reach these overrides.
KcpNetworkServerInThread::~KcpNetworkServerInThread() { EndWorker(); }

KcpConfig KcpNetworkServerInThread::Config() const { return KcpTransportConfig(*this); }

size_t KcpNetworkServerInThread::MaxFrameSize() const {
    // After the first CreateConnect the limit stays with the window taken then: changing
    // ReceiveWindowSize from 4096 to 512 counts only at the next CreateConnect.
    return Norq::Network::Kcp::ReliableMaxMessageSize(connecting_ ? receiveWindow_ : ReceiveWindowSize);
}

void KcpNetworkServerInThread::CreateConnect(const std::string& host, uint16_t port) {
    {
        // The settings are the main thread's: the worker reads this copy.
        std::lock_guard lock(configMutex_);
        config_ = Config();
    }
    connecting_ = true;
    receiveWindow_ = ReceiveWindowSize;
    // Comes last, so that the worker cannot start this connect before its settings are in config_.
    ANetworkThread::CreateConnect(host, port);
}

bool KcpNetworkServerInThread::IsClientConnected() { return client_ && client_->Connected(); }

void KcpNetworkServerInThread::InitClient() {
    client_ = std::make_unique<KcpClient>(
        [this] { OnKcpConnected(); }, [this](std::span<const uint8_t> data, KcpChannel) { ReceiveFrame(data); },
        [this] { OnKcpDisconnected(); },
        [this](ErrorCode code, const std::string& text) { LinkError(static_cast<int32_t>(code), text); }, clock_);
}

void KcpNetworkServerInThread::TickClient() { client_->Tick(); }

void KcpNetworkServerInThread::SendToClient(std::span<const uint8_t> frame) {
    // The cast needs Channels and KcpChannel to number the channels alike.
    client_->Send(frame, static_cast<KcpChannel>(channel_));
}

void KcpNetworkServerInThread::ConnectClient(const std::string& host, uint16_t port) {
    KcpConfig config;
    {
        // Held for the copy only, so storing new settings does not wait for Connect.
        std::lock_guard lock(configMutex_);
        config = config_;
    }
    // Set before Connect, as the connect and disconnect handlers log them.
    linkHost_ = host;
    linkPort_ = port;
    // The library's own lines reach the engine log through KcpLog.
    client_->Connect(host, port, config);
}

void KcpNetworkServerInThread::DisconnectClient() { client_->End(); }

void KcpNetworkServerInThread::OnKcpConnected() {
    WorkerLog(LogType::Debug, kTag, System::Format("链接服务器成功 : IP {0} , Post {1}", linkHost_, linkPort_));
    LinkUp();
}

void KcpNetworkServerInThread::OnKcpDisconnected() {
    WorkerLog(LogType::Warning, kTag, System::Format("与服务器断开链接 : IP {0} , Post {1}", linkHost_, linkPort_));
    LinkEnded();
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::KcpNetworkServerInThread) { b.Base<Main::Network::ANetworkThread>().Ctor<>(); }
