#pragma once
// The frames over a secure WebSocket: one frame per binary message. For the hot-update
// module; the system itself uses the KCP transport. The client has no thread: Tick
// polls it, so every event reaches the session on the main thread inside Tick.
// Every call is the main thread's.
//
// Each CreateConnect ends with one OnDisconnected: a failure (not resolvable, refused,
// an untrusted certificate or name, no TLS, a broken link or one silent for
// IdleTimeout, an unreadable frame) gives OnError first (0 when resolving failed, 6
// for a frame that cannot be read, else 5) and the client's text goes to the engine's
// error log.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "network/base/network_protocol.h"

namespace Norq::Platform {
class WebSocketClient;
enum class WebSocketError : uint8_t;
}  // namespace Norq::Platform

namespace Main::Network {

class WebsocketNetworkServer : public Base::INetworkProtocol {
    NORQ_OBJECT(WebsocketNetworkServer)
public:
    WebsocketNetworkServer();
    ~WebsocketNetworkServer() override;

    // The longest frame either way; a longer message from the server fails the link.
    static constexpr size_t MaxMessageSize = size_t{1} << 20;
    // A PEM certificate trusted besides the system store, read by CreateConnect.
    std::string TrustAnchorPem;
    // An open link that hears nothing (not even the answer to the ping sent halfway)
    // for this long fails with 5, then ends, like the KCP transports' receive time-out.
    // Read by CreateConnect.
    static constexpr std::chrono::milliseconds DefaultIdleTimeout{10000};
    std::chrono::milliseconds IdleTimeout = DefaultIdleTimeout;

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

    // Open: a copy goes out at once. Otherwise a copy waits for the socket to open (a
    // new CreateConnect drops it).
    void Send(std::span<const uint8_t> frame) override;
    size_t MaxFrameSize() const override { return MaxMessageSize; }
    // Closes the previous socket (whose events no longer reach anyone), drops the
    // waiting frames and opens Address(host, port). An address the client refuses
    // (FormatException) changes nothing.
    void CreateConnect(const std::string& host, uint16_t port) override;
    // Closes the socket: OnDisconnected at a later Tick. Nothing without an attempt.
    void Disconnect() override;
    // Polls the socket (and those still closing); every event is raised in here.
    void Tick() override;
    // Closes the socket and drops every subscriber; nothing is raised after it. Final.
    void Dispose() override;

    // "wss://{host}:{port}", or "wss://" and the host alone for port 0.
    static std::string Address(const std::string& host, uint16_t port);
    // The address of the last CreateConnect, empty before it.
    const std::string& Url() const { return url_; }
    // The socket is open (OnConnect was raised for it).
    bool IsOpen() const;
    // Frames waiting for the socket to open.
    size_t QueuedCount() const { return sendQueue_.size(); }

private:
    void Retire();
    void OnWebSocketOpen();
    void OnWebSocketBinary(std::span<const uint8_t> message);
    void OnWebSocketError(Norq::Platform::WebSocketError kind, const std::string& text);
    void OnWebSocketClosed();
    // Ends the attempt from this side: OnError, then OnDisconnected.
    void Fail(int32_t code, const std::string& text);
    void RaiseDisconnected();

    ConnectHandler onConnect_;
    ErrorHandler onError_;
    ResponseHandler onResponse_;
    DisconnectedHandler onDisconnected_;
    GetOpcodeHandler onGetOpcode_;

    std::shared_ptr<Norq::Platform::WebSocketClient> socket_;
    // Replaced or failed sockets finishing their close, without handlers.
    std::vector<std::shared_ptr<Norq::Platform::WebSocketClient>> closing_;
    std::deque<std::vector<uint8_t>> sendQueue_;
    std::string url_;
    uint64_t attempt_ = 0;
    bool attemptOpen_ = false;  // a CreateConnect whose end is not reported yet
    bool disposed_ = false;
    bool ticking_ = false;
};

}  // namespace Main::Network
