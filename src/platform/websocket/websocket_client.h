#pragma once
// A secure WebSocket client (RFC 6455 over TLS) without a thread of its own: its owner
// polls it, and every handler runs inside Poll, never inside Connect, Send or Close.
//
// Only wss:// addresses. The server's certificate is verified against the system
// trust store (plus an optional extra anchor), its name against the address's host
// (SNI is sent for host names), and TLS 1.2 is the minimum. There is no switch that
// accepts any certificate.
//
// After Connect the client reports OnOpen at most once, then the binary messages, and
// at the end exactly one OnClose, preceded by OnError when the link failed (not
// resolvable, refused, untrusted, broken, a message over the limit, timed out, silent
// for the idle time-out) rather
// than closed by either side.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace Norq::Platform {

enum class WebSocketError : uint8_t {
    Resolve,    // the host name did not resolve
    Connect,    // no TCP connection
    Tls,        // the TLS handshake failed (certificate, name, protocol)
    Handshake,  // the WebSocket upgrade failed
    Transfer,   // the open link broke
};

struct WebSocketSettings {
    // A PEM certificate trusted besides the system store (tests trust their own).
    std::string extraTrustAnchorPem;
    // The longest message taken from the server; a longer one fails the link.
    size_t maxMessageSize = size_t{1} << 20;
    // From Connect until the link is open.
    std::chrono::milliseconds openTimeout{30000};
    // An open link on which nothing arrives for this long fails (Transfer); a ping goes
    // out halfway, so only a silent path or server ends a quiet link. 0: no limit.
    std::chrono::milliseconds idleTimeout{10000};
};

class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
public:
    struct Handlers {
        std::function<void()> onOpen;
        std::function<void(std::span<const uint8_t>)> onBinary;
        std::function<void(WebSocketError, const std::string&)> onError;
        std::function<void(uint16_t code, const std::string& reason)> onClose;
    };
    enum class State : uint8_t { Idle, Connecting, Open, Closing, Closed };

    // FormatException for anything but wss://host[:port][/path][?query] (no user
    // information, no blanks or control characters); ArgumentException for an extra
    // anchor that is not a PEM certificate.
    static std::shared_ptr<WebSocketClient> Create(const std::string& url, WebSocketSettings settings = {});
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Replaces the handlers; Handlers{} detaches them (nothing more is reported).
    void SetHandlers(Handlers handlers);
    // Starts resolving, connecting and both handshakes. Once only.
    void Connect();
    // Copies one binary message; they go out in order. False unless open.
    bool Send(std::span<const uint8_t> message);
    // Open: sends the close frame once every message given before has gone out.
    // Connecting: abandons the attempt (OnClose at the next Poll). Otherwise nothing.
    void Close();
    // Runs every handler that is ready, without waiting; the number run. An error a
    // handler raises leaves Poll, and the client goes on as if the handler had
    // returned (it keeps reading; after OnError, OnClose still follows).
    size_t Poll();

    State GetState() const;
    const std::string& Url() const;
    // Scheme, host, port and path: no query (it may carry credentials).
    const std::string& UrlForLog() const;

private:
    struct Impl;
    WebSocketClient() = default;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Norq::Platform
