#include "network/transport/kcp_network_server_single_thread.h"

#include "network/frame/message_frame.h"
#include "network/transport/kcp_transport_config.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "toolbox/log/norq_log.h"

namespace Main::Network {

using Norq::Game::NorqLog;
using Norq::Network::Kcp::ErrorCode;
using Norq::Network::Kcp::KcpChannel;
using Norq::Network::Kcp::KcpClient;
using Norq::Network::Kcp::KcpConfig;

namespace {
constexpr const char* kTag = "主工程_Network";
}

KcpNetworkServerSingleThread::KcpNetworkServerSingleThread(Norq::Network::Kcp::KcpClock clock)
    : clock_(clock ? std::move(clock) : Norq::Network::Kcp::SteadyClock()),
      channel_(Channels::Reliable),
      client_(MakeClient()) {}

KcpNetworkServerSingleThread::~KcpNetworkServerSingleThread() = default;

std::unique_ptr<KcpClient> KcpNetworkServerSingleThread::MakeClient() {
    return std::make_unique<KcpClient>([this] { OnKcpConnected(); },
                                       [this](std::span<const uint8_t> d, KcpChannel c) { OnKcpData(d, c); },
                                       [this] { OnKcpDisconnected(); },
                                       [this](ErrorCode code, const std::string& text) { OnKcpError(code, text); },
                                       clock_);
}

KcpConfig KcpNetworkServerSingleThread::Config() const { return KcpTransportConfig(*this); }

size_t KcpNetworkServerSingleThread::MaxFrameSize() const {
    return Norq::Network::Kcp::ReliableMaxMessageSize(attemptOpen_ ? receiveWindow_ : ReceiveWindowSize);
}

void KcpNetworkServerSingleThread::CreateConnect(const std::string& host, uint16_t port) {
    // A subscriber may release this transport while the client reports.
    auto keep = weak_from_this().lock();
    try {
        sendQueue_.clear();
        NorqLog::Info(kTag, System::Format("准备连接服务器 Address ：{0} , Post : {1}", host, port));
        address_ = host;
        port_ = port;
        if (!client_) throw System::ObjectDisposedException(
                "Cannot access a disposed object.\nObject name: 'KcpNetworkServerSingleThread'.");
        if (linkFailed_ && client_->Connected()) {
            // A new attempt after this link's error, before its end (from the error
            // notice): the broken link still counts as up, so the client would only warn
            // and the end that follows would undo the attempt. It ends silently with its
            // client instead, as a superseded handshake does.
            client_ = MakeClient();
        }
        linkFailed_ = false;
        if (!client_->Connected()) {
            // The attempt this replaces (if any) ends silently with it.
            attemptOpen_ = true;
            receiveWindow_ = ReceiveWindowSize;
        }
        client_->Connect(host, port, Config());
        // The library's own lines reach the engine log through KcpLog unless a test
        // routed them elsewhere.
    } catch (const std::exception& e) {
        NorqLog::Error(kTag, e);
        throw;
    }
}

void KcpNetworkServerSingleThread::Send(std::span<const uint8_t> frame) {
    if (!client_) return;
    if (client_->Connected()) {
        client_->Send(frame, static_cast<KcpChannel>(channel_));
    } else {
        sendQueue_.emplace_back(frame.begin(), frame.end());
    }
}

void KcpNetworkServerSingleThread::Tick() {
    auto keep = weak_from_this().lock();
    // The client may be released by a callback inside its Tick; it is built for that.
    if (client_) client_->Tick();
}

void KcpNetworkServerSingleThread::Disconnect() {
    NorqLog::Debug("主动断开网络");
    auto keep = weak_from_this().lock();
    const uint64_t ends = ends_;
    if (client_) client_->Disconnect();
    // With the link up the client reported the end above (and a subscriber may have
    // connected anew since). Otherwise an attempt in its handshake is abandoned here:
    // left alone, the client would finish the handshake and raise OnConnect for a link
    // nobody wants.
    if (ends_ != ends || !attemptOpen_) return;
    attemptOpen_ = false;
    linkFailed_ = false;
    ++ends_;
    sendQueue_.clear();
    if (client_) client_ = MakeClient();
    if (auto handler = onDisconnected_) handler();
}

void KcpNetworkServerSingleThread::Dispose() {
    auto keep = weak_from_this().lock();
    Disconnect();
    client_.reset();
    sendQueue_.clear();
    onDisconnected_ = nullptr;
    onConnect_ = nullptr;
    onError_ = nullptr;
    onResponse_ = nullptr;
}

void KcpNetworkServerSingleThread::OnKcpConnected() {
    NorqLog::Debug(kTag, System::Format("链接服务器成功 : IP {0} , Post {1}", address_, port_));
    // The queued frames first: their masks were drawn before anything a subscriber of
    // OnConnect sends.
    KcpClient* client = client_.get();
    while (!sendQueue_.empty() && client && client == client_.get() && client->Connected()) {
        std::vector<uint8_t> frame = std::move(sendQueue_.front());
        sendQueue_.pop_front();
        client->Send(frame, static_cast<KcpChannel>(channel_));
    }
    if (client != client_.get() || !client->Connected()) return;  // a send failure ended the link
    if (auto handler = onConnect_) handler();
}

void KcpNetworkServerSingleThread::OnKcpData(std::span<const uint8_t> data, KcpChannel) {
    // Every channel carries frames. An error here (unregistered opcode, broken body)
    // goes back to the client, which ends the link with error 6.
    // A delegate walks the list it started with, so a subscriber may change the chain
    // during the call; Tick keeps this transport alive meanwhile.
    MessageFrame::Received received = MessageFrame::Read(data, [this](uint16_t masked) { return onGetOpcode_(masked); });
    if (onResponse_) onResponse_(received.message, *received.info);
}

void KcpNetworkServerSingleThread::OnKcpDisconnected() {
    sendQueue_.clear();
    attemptOpen_ = false;
    linkFailed_ = false;
    ++ends_;
    NorqLog::Warning(kTag, System::Format("与服务器断开链接 : IP {0} , Post {1}", address_, port_));
    if (auto handler = onDisconnected_) handler();
}

void KcpNetworkServerSingleThread::OnKcpError(ErrorCode code, const std::string& text) {
    linkFailed_ = true;
    if (auto handler = onError_) handler(static_cast<int32_t>(code), text);
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::KcpNetworkServerSingleThread) {
    b.Interfaces<Main::Network::Base::INetworkProtocol>().Ctor<>();
}
