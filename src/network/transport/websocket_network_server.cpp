#include "network/transport/websocket_network_server.h"

#include <algorithm>
#include <exception>

#include "network/frame/message_frame.h"
#include "network/kcp/kcp_link.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "platform/websocket/websocket_client.h"
#include "toolbox/log/norq_log.h"

namespace Main::Network {

using Norq::Network::Kcp::ErrorCode;
using Norq::Platform::WebSocketClient;
using Norq::Platform::WebSocketError;

WebsocketNetworkServer::WebsocketNetworkServer() = default;

WebsocketNetworkServer::~WebsocketNetworkServer() = default;

std::string WebsocketNetworkServer::Address(const std::string& host, uint16_t port) {
    return port != 0 ? System::Format("wss://{0}:{1}", host, port) : "wss://" + host;
}

bool WebsocketNetworkServer::IsOpen() const {
    return socket_ && attemptOpen_ && socket_->GetState() == WebSocketClient::State::Open;
}

void WebsocketNetworkServer::Retire() {
    if (!socket_) return;
    // Its late events must not reach the next attempt.
    socket_->SetHandlers({});
    socket_->Close();
    closing_.push_back(std::move(socket_));
    socket_ = nullptr;
}

void WebsocketNetworkServer::CreateConnect(const std::string& host, uint16_t port) {
    auto keep = weak_from_this().lock();
    try {
        if (disposed_) {
            throw System::ObjectDisposedException(
                "Cannot access a disposed object.\nObject name: 'WebsocketNetworkServer'.");
        }
        // An address or anchor that is refused leaves the current attempt as it was.
        std::string url = Address(host, port);
        Norq::Platform::WebSocketSettings settings;
        settings.extraTrustAnchorPem = TrustAnchorPem;
        settings.maxMessageSize = MaxMessageSize;
        settings.idleTimeout = IdleTimeout;
        std::shared_ptr<WebSocketClient> socket = WebSocketClient::Create(url, std::move(settings));
        sendQueue_.clear();
        Retire();
        attemptOpen_ = false;
        url_ = std::move(url);
        WebSocketClient::Handlers handlers;
        handlers.onOpen = [this] { OnWebSocketOpen(); };
        handlers.onBinary = [this](std::span<const uint8_t> message) { OnWebSocketBinary(message); };
        handlers.onError = [this](WebSocketError kind, const std::string& text) { OnWebSocketError(kind, text); };
        handlers.onClose = [this](uint16_t, const std::string&) { OnWebSocketClosed(); };
        socket->SetHandlers(std::move(handlers));
        socket->Connect();
        socket_ = std::move(socket);
        attemptOpen_ = true;
        ++attempt_;
    } catch (const std::exception& e) {
        Norq::Game::NorqLog::Error("主工程_Network", e);
        throw;
    }
}

void WebsocketNetworkServer::Send(std::span<const uint8_t> frame) {
    if (disposed_) return;
    if (IsOpen() && socket_->Send(frame)) return;
    sendQueue_.emplace_back(frame.begin(), frame.end());
}

void WebsocketNetworkServer::Disconnect() {
    if (!socket_ || !attemptOpen_) return;
    socket_->Close();
}

void WebsocketNetworkServer::Tick() {
    if (disposed_ || ticking_) return;
    auto keep = weak_from_this().lock();
    ticking_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ticking_};
    // A handler may replace or drop the socket while it is polled.
    if (std::shared_ptr<WebSocketClient> socket = socket_) socket->Poll();
    if (closing_.empty()) return;
    std::vector<std::shared_ptr<WebSocketClient>> closing = closing_;
    for (const auto& s : closing) s->Poll();
    std::erase_if(closing_, [](const auto& s) { return s->GetState() == WebSocketClient::State::Closed; });
}

void WebsocketNetworkServer::Dispose() {
    if (disposed_) return;
    auto keep = weak_from_this().lock();
    disposed_ = true;
    std::shared_ptr<WebSocketClient> socket = socket_;
    Retire();
    // One poll sends what it can of the close frame; a Tick in progress goes on with it.
    if (socket && !ticking_) socket->Poll();
    closing_.clear();
    sendQueue_.clear();
    attemptOpen_ = false;
    onConnect_ = nullptr;
    onError_ = nullptr;
    onResponse_ = nullptr;
    onDisconnected_ = nullptr;
    onGetOpcode_ = nullptr;
}

void WebsocketNetworkServer::OnWebSocketOpen() {
    // The queued frames first: their masks were drawn before anything a subscriber of
    // OnConnect sends.
    std::shared_ptr<WebSocketClient> socket = socket_;
    while (!sendQueue_.empty() && socket == socket_ && IsOpen()) {
        std::vector<uint8_t> frame = std::move(sendQueue_.front());
        sendQueue_.pop_front();
        socket->Send(frame);
    }
    if (socket != socket_ || !IsOpen()) return;
    if (auto handler = onConnect_) handler();
}

void WebsocketNetworkServer::OnWebSocketBinary(std::span<const uint8_t> message) {
    const uint64_t attempt = attempt_;
    try {
        MessageFrame::Received received =
            MessageFrame::Read(message, [this](uint16_t masked) { return onGetOpcode_(masked); });
        if (auto handler = onResponse_) handler(received.message, *received.info);
    } catch (const std::exception& e) {
        // As in the KCP transports: a frame that cannot be read, or a subscriber that
        // raises on it, ends the link. One that connected anew or disposed first keeps
        // its new state; its error goes on to the caller of Tick.
        if (disposed_ || attempt_ != attempt) throw;
        Fail(static_cast<int32_t>(ErrorCode::Unexpected), System::ExceptionMessage(e));
    }
}

void WebsocketNetworkServer::OnWebSocketError(WebSocketError kind, const std::string& text) {
    Norq::Platform::EngineLog::LogError(text);
    const ErrorCode code = kind == WebSocketError::Resolve ? ErrorCode::DnsResolve : ErrorCode::ConnectionClosed;
    // The client's close follows and gives the end notice.
    if (auto handler = onError_) handler(static_cast<int32_t>(code), text);
}

void WebsocketNetworkServer::OnWebSocketClosed() { RaiseDisconnected(); }

void WebsocketNetworkServer::Fail(int32_t code, const std::string& text) {
    const uint64_t attempt = attempt_;
    Retire();
    std::exception_ptr raised;
    try {
        if (auto handler = onError_) handler(code, text);
    } catch (...) {
        raised = std::current_exception();  // the attempt still ends
    }
    // A subscriber that connected anew owns what follows.
    if (attempt_ == attempt) RaiseDisconnected();
    if (raised) std::rethrow_exception(raised);
}

void WebsocketNetworkServer::RaiseDisconnected() {
    if (!attemptOpen_) return;
    attemptOpen_ = false;
    sendQueue_.clear();
    if (auto handler = onDisconnected_) handler();
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::WebsocketNetworkServer) { b.Interfaces<Main::Network::Base::INetworkProtocol>().Ctor<>(); }
