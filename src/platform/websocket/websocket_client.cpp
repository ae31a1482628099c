/*
 * Runs one WebSocket connection over TLS without a thread of its own: completions and the owner's
 * handlers run only inside Poll. Create parses the address into an Impl, and Connect starts a
 * chain in which each completed step starts the next: resolve, TCP connect, TLS handshake,
 * upgrade, then a standing read. Sends queue up and go out one at a time. Errors pass through Fail
 * and reported ends through Finish, which calls onClose at most once. The state and the queue have
 * no lock, so calls must come from the thread that polls.
 */
#include "platform/websocket/websocket_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "platform/core/exceptions.h"

namespace Norq::Platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// An address split into the forms its users need: the bare host for the resolver and the
// certificate check, bracketed text for the Host header, and a log form without the query.
struct Address {
    std::string url;
    std::string host;  // without brackets
    uint16_t port = 443;
    std::string target;      // path and query
    std::string hostHeader;  // host[:port], brackets for IPv6
    std::string forLog;      // scheme, host, port, path
};

// Compares ASCII ranges directly, so the answer does not depend on the locale and bytes above 0x7F
// are refused.
bool HostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

[[noreturn]] void Malformed(const std::string& url, const char* why) {
    throw System::FormatException("Not a wss:// address (" + std::string(why) + "): " + url);
}

// Splits an address by hand and throws FormatException at the first part that does not fit. With
// host:8443?a=1 after the scheme, the target becomes /?a=1, the Host header host:8443, and the log
// form ends in host:8443/.
Address Parse(const std::string& url) {
    Address a;
    a.url = url;
    static constexpr std::string_view scheme = "wss://";
    if (url.size() < scheme.size()) Malformed(url, "scheme");
    for (size_t i = 0; i < scheme.size(); ++i) {
        // Only A to Z are lowered, so an upper-case scheme passes as well.
        const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] + 32) : url[i];
        if (c != scheme[i]) Malformed(url, "scheme");
    }
    // The text goes into the request line and the Host header: no blanks, no controls.
    for (unsigned char c : url) {
        // Bytes are read as unsigned; as signed chars those above 0x7F would be negative and count
        // as controls.
        if (c <= 0x20 || c == 0x7F) Malformed(url, "blank or control character");
    }
    std::string rest = url.substr(scheme.size());
    // A fragment is not part of a request, so it is cut before the rest is split.
    if (const size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
    const size_t end = rest.find_first_of("/?");
    const std::string authority = rest.substr(0, end);
    a.target = end == std::string::npos ? "/" : rest.substr(end);
    if (a.target[0] == '?') a.target.insert(0, "/");
    // Checked in the authority alone, so an @ in the path or query stays allowed.
    if (authority.find('@') != std::string::npos) Malformed(url, "user information");

    std::string portText;
    bool ipv6 = false;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) Malformed(url, "host");
        a.host = authority.substr(1, close - 1);
        ipv6 = true;
        // The colon belongs to IPv6 text and the percent sign introduces a zone; whether the whole
        // is a valid address is not checked here.
        for (char c : a.host) {
            if (!(HostChar(c) || c == ':' || c == '%')) Malformed(url, "host");
        }
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') Malformed(url, "host");
            portText = after.substr(1);
            if (portText.empty()) Malformed(url, "port");
        }
    } else {
        // The first colon ends the host, so IPv6 text without brackets is refused: fe80::1 leaves
        // :1 as the port, which is not all digits.
        const size_t colon = authority.find(':');
        a.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) Malformed(url, "port");
        }
        for (char c : a.host) {
            if (!HostChar(c)) Malformed(url, "host");
        }
    }
    if (a.host.empty()) Malformed(url, "host");
    if (!portText.empty()) {
        uint32_t port = 0;
        for (char c : portText) {
            // The limit of five digits keeps the sum at 99999 or less, so it cannot overflow
            // before the range check below.
            if (c < '0' || c > '9' || portText.size() > 5) Malformed(url, "port");
            port = port * 10 + static_cast<uint32_t>(c - '0');
        }
        if (port == 0 || port > 65535) Malformed(url, "port");
        a.port = static_cast<uint16_t>(port);
    }
    const std::string hostText = ipv6 ? "[" + a.host + "]" : a.host;
    // The default port is left out of the header but always written in the log form.
    a.hostHeader = a.port == 443 ? hostText : hostText + ":" + std::to_string(a.port);
    a.forLog = "wss://" + hostText + ":" + std::to_string(a.port) + a.target.substr(0, a.target.find('?'));
    return a;
}

// make_address parses without a lookup, so its error alone tells a name from a literal.
bool IsAddressLiteral(const std::string& host) {
    error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

// Holds the connection's I/O objects and state. The completion handlers capture a plain this, so
// the Impl must outlive any Poll that may run them. They check the state because a cancelled step
// still completes.
struct WebSocketClient::Impl {
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    // OpenTimedOut uses the value as an index into its error kinds, so both must keep the same
    // order.
    enum class Stage : uint8_t { Resolve, Connect, Tls, Handshake };

    Impl(Address a, WebSocketSettings s) : address(std::move(a)), settings(std::move(s)) {
        // verify_peer, the system's anchors, TLS 1.2 at least.
        tls.set_verify_mode(ssl::verify_peer);
        error_code ec;
        tls.set_default_verify_paths(ec);  // a host without a store still has the extra anchor
        SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
        if (!settings.extraTrustAnchorPem.empty()) {
            tls.add_certificate_authority(
                asio::buffer(settings.extraTrustAnchorPem.data(), settings.extraTrustAnchorPem.size()), ec);
            // Create builds the Impl, so a bad certificate surfaces there and not during Connect.
            if (ec) throw System::ArgumentException("The extra trust anchor is not a PEM certificate: " + ec.message());
        }
    }

    // Declared first: destroyed last, so every I/O object goes before it and pending
    // handlers are destroyed without running.
    asio::io_context io{1};
    ssl::context tls{ssl::context::tls_client};
    tcp::resolver resolver{io};
    asio::steady_timer openTimer{io};
    // Empty until Connect, which builds it after the constructor has set up the TLS context it
    // takes its settings from.
    std::optional<Stream> stream;
    beast::flat_buffer buffer;
    std::deque<std::vector<uint8_t>> writes;
    // Beast allows one pending write per stream, so Send only queues while this is set.
    bool writing = false;
    // Set when Close comes during a write; Written starts the close once the queue is empty.
    bool closeAfterWrites = false;
    // Also set by Close before any Connect, where onClose does not run.
    bool reported = false;  // OnClose ran
    State state = State::Idle;
    Stage stage = Stage::Resolve;
    Handlers handlers;
    Address address;
    WebSocketSettings settings;

    template <class F, class... A>
    static void Call(const F& slot, A&&... args) {
        // A copy: the handler may replace the handlers while it runs.
        if (F handler = slot) handler(std::forward<A>(args)...);
    }

    // Works once per client: no path leads back to Idle, so a closed client cannot connect again.
    void Connect() {
        if (state != State::Idle) throw System::InvalidOperationException("The WebSocket was connected already.");
        state = State::Connecting;
        stage = Stage::Resolve;
        stream.emplace(io, tls);
        openTimer.expires_after(settings.openTimeout);
        // One timer covers all the stages from name lookup to upgrade. Cancelling cannot recall a
        // completion already queued, so the state is checked as well.
        openTimer.async_wait([this](error_code ec) {
            if (!ec && state == State::Connecting) OpenTimedOut();
        });
        resolver.async_resolve(address.host, std::to_string(address.port), tcp::resolver::numeric_service,
                               [this](error_code ec, tcp::resolver::results_type results) { Resolved(ec, results); });
    }

    void Resolved(error_code ec, const tcp::resolver::results_type& results) {
        if (state != State::Connecting) return;
        if (ec) return Fail(WebSocketError::Resolve, "WebSocket: cannot resolve " + address.host + ": " + ec.message());
        stage = Stage::Connect;
        // Tries the resolved endpoints in turn until one accepts.
        beast::get_lowest_layer(*stream).async_connect(results,
                                                       [this](error_code e, const tcp::endpoint&) { Connected(e); });
    }

    void Connected(error_code ec) {
        if (state != State::Connecting) return;
        if (ec) {
            return Fail(WebSocketError::Connect,
                        "WebSocket: cannot connect to " + address.forLog + ": " + ec.message());
        }
        error_code ignored;
        // Small messages go out at once instead of waiting to be gathered; the link works without
        // the option, so its error is ignored.
        beast::get_lowest_layer(*stream).socket().set_option(tcp::no_delay(true), ignored);
        stage = Stage::Tls;
        auto& tlsStream = stream->next_layer();
        SSL* handle = tlsStream.native_handle();
        // The name goes into OpenSSL's own check too, so a mismatch is reported as one.
        // SNI carries host names only (an address literal is not a name).
        const bool literal = IsAddressLiteral(address.host);
        const bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), address.host.c_str()) == 1
                                   : SSL_set1_host(handle, address.host.c_str()) == 1 &&
                                         SSL_set_tlsext_host_name(handle, address.host.c_str()) == 1;
        if (!named) return Fail(WebSocketError::Tls, "WebSocket: cannot set the server name for " + address.forLog);
        tlsStream.set_verify_callback(ssl::host_name_verification(address.host));
        tlsStream.async_handshake(ssl::stream_base::client, [this](error_code e) { TlsDone(e); });
    }

    void TlsDone(error_code ec) {
        if (state != State::Connecting) return;
        if (ec) {
            std::string text = "WebSocket: TLS handshake with " + address.forLog + " failed: " + ec.message();
            // The error code's message is general; OpenSSL's verify result tells why a certificate
            // was refused, for example because it has expired.
            const long verify = SSL_get_verify_result(stream->next_layer().native_handle());
            if (verify != X509_V_OK) text += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
            return Fail(WebSocketError::Tls, text);
        }
        stage = Stage::Handshake;
        auto timeout = websocket::stream_base::timeout::suggested(beast::role_type::client);
        // Pings keep a quiet but living link from reaching the idle limit. At zero or below,
        // Beast's client default stands, which sets no idle limit.
        if (settings.idleTimeout.count() > 0) {
            timeout.idle_timeout = settings.idleTimeout;
            timeout.keep_alive_pings = true;
        }
        stream->set_option(timeout);
        // A longer message makes the read fail, which ends the connection through Fail.
        stream->read_message_max(settings.maxMessageSize);
        stream->binary(true);
        stream->async_handshake(address.hostHeader, address.target, [this](error_code e) { Opened(e); });
    }

    void Opened(error_code ec) {
        if (state != State::Connecting) return;
        if (ec) {
            return Fail(WebSocketError::Handshake,
                        "WebSocket: upgrade with " + address.forLog + " failed: " + ec.message());
        }
        openTimer.cancel();
        state = State::Open;
        // The state is Open and a read is pending before the handler runs, so it may call Send or
        // Close at once, and an error it raises leaves the link reading.
        Read();
        Call(handlers.onOpen);
    }

    // The stage is the step under way when the time ran out, so a stalled TLS handshake is
    // reported as Tls.
    void OpenTimedOut() {
        static constexpr WebSocketError kinds[] = {WebSocketError::Resolve, WebSocketError::Connect,
                                                   WebSocketError::Tls, WebSocketError::Handshake};
        Fail(kinds[static_cast<int>(stage)], "WebSocket: opening " + address.forLog + " timed out after " +
                                                 std::to_string(settings.openTimeout.count()) + " ms");
    }

    uint16_t ClosedCode() const {
        const auto code = static_cast<uint16_t>(stream->reason().code);
        return code ? code : 1005;  // no status in the close frame
    }
    std::string ClosedReason() const {
        const auto& reason = stream->reason().reason;
        return std::string(reason.data(), reason.size());
    }

    void Read() {
        stream->async_read(buffer, [this](error_code ec, size_t) { ReadDone(ec); });
    }

    // Runs after each whole message or failed read. The bytes handed to onBinary are the buffer's
    // own and valid only during the call; text messages are dropped.
    void ReadDone(error_code ec) {
        if (state == State::Closed) return;
        if (ec == websocket::error::closed) return Finish(ClosedCode(), ClosedReason());
        if (ec) {
            if (state == State::Closing) {
                // The close reports; otherwise the server went without its close frame,
                // which ends it as well.
                if (ec == asio::error::operation_aborted) return;
                return Finish(1006, ec.message());
            }
            return Fail(WebSocketError::Transfer,
                        "WebSocket: receiving from " + address.forLog + " failed: " + ec.message());
        }
        // A handler that raises still leaves the link reading; the error goes on to
        // the caller of Poll.
        std::exception_ptr raised;
        if (stream->got_binary()) {
            const auto data = buffer.cdata();
            try {
                Call(handlers.onBinary,
                     std::span<const uint8_t>(static_cast<const uint8_t*>(data.data()), data.size()));
            } catch (...) {
                raised = std::current_exception();
            }
        }
        // Needed after text messages too, since the next read appends to what the buffer still
        // holds.
        buffer.consume(buffer.size());
        // Also while closing: the server's close frame arrives as the end of a read.
        if (state == State::Open || state == State::Closing) Read();
        if (raised) std::rethrow_exception(raised);
    }

    // Copies the message into the queue, so the caller's bytes need not outlive the call. False
    // means it was not queued; true does not mean it has been sent.
    bool Send(std::span<const uint8_t> message) {
        if (state != State::Open || closeAfterWrites) return false;
        writes.emplace_back(message.begin(), message.end());
        if (!writing) Write();
        return true;
    }

    void Write() {
        writing = true;
        // Appending to a deque does not move its elements, so Send can queue more while the front
        // message is being written.
        stream->async_write(asio::buffer(writes.front()), [this](error_code ec, size_t) { Written(ec); });
    }

    void Written(error_code ec) {
        writing = false;
        if (state == State::Closed) return;
        if (ec) {
            return Fail(WebSocketError::Transfer,
                        "WebSocket: sending to " + address.forLog + " failed: " + ec.message());
        }
        writes.pop_front();
        // With two messages queued and Close called during the first, the second still goes out
        // before the close starts.
        if (!writes.empty()) return Write();
        if (closeAfterWrites) StartClose();
    }

    // Ends the connection according to how far it got; calling it again does nothing.
    void Close() {
        switch (state) {
            case State::Idle:
                state = State::Closed;
                reported = true;
                break;
            case State::Connecting:
                Cancel();
                state = State::Closed;
                // Posted so that onClose runs from a later Poll and not inside Close. The state is
                // Closed already, so the cancelled steps return without reporting.
                asio::post(io, [this] { Finish(1000, ""); });
                break;
            case State::Open:
                state = State::Closing;
                if (writing) {
                    closeAfterWrites = true;
                } else {
                    StartClose();
                }
                break;
            case State::Closing:
            case State::Closed: break;
        }
    }

    void StartClose() {
        closeAfterWrites = false;
        // Whichever of this and the pending read sees the end reports it: beast finishes
        // the read with operation_aborted when the close took the server's answer.
        stream->async_close(websocket::close_code::normal, [this](error_code ec) {
            if (state == State::Closed) return;
            if (!ec) return Finish(ClosedCode(), ClosedReason());
            if (ec != asio::error::operation_aborted) Finish(1006, ec.message());
        });
    }

    // Pending operations complete with an error, and their handlers then see the changed state. A
    // failure comes through here twice, from Fail and from Finish, so repeating it must do no
    // harm.
    void Cancel() {
        error_code ignored;
        resolver.cancel();
        openTimer.cancel();
        if (stream) beast::get_lowest_layer(*stream).socket().close(ignored);
    }

    // Reports onError, then onClose with 1006, the code for a link that ended without a close
    // frame. The state turns Closed first, so Send and Close have no effect when called from the
    // error handler.
    void Fail(WebSocketError kind, const std::string& text) {
        if (reported) return;
        state = State::Closed;
        Cancel();
        // The close is reported even when the error handler raises.
        std::exception_ptr raised;
        try {
            Call(handlers.onError, kind, text);
        } catch (...) {
            raised = std::current_exception();
        }
        Finish(1006, text);
        if (raised) std::rethrow_exception(raised);
    }

    // The one place that calls onClose. The flag and the state are set before the handler runs, so
    // a second end, such as the read finishing after the close, finds it reported. Unsent messages
    // are dropped.
    void Finish(uint16_t code, const std::string& reason) {
        if (reported) return;
        reported = true;
        state = State::Closed;
        Cancel();
        writes.clear();
        Call(handlers.onClose, code, reason);
    }
};

// A malformed address throws before a client exists; no network work starts until Connect.
std::shared_ptr<WebSocketClient> WebSocketClient::Create(const std::string& url, WebSocketSettings settings) {
    Address address = Parse(url);
    std::shared_ptr<WebSocketClient> client(new WebSocketClient());
    client->impl_ = std::make_unique<Impl>(std::move(address), std::move(settings));
    return client;
}

// Defined here, where Impl is complete and can be deleted. Destroying a client without Close runs
// no onClose.
WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::SetHandlers(Handlers handlers) { impl_->handlers = std::move(handlers); }

void WebSocketClient::Connect() { impl_->Connect(); }

bool WebSocketClient::Send(std::span<const uint8_t> message) { return impl_->Send(message); }

void WebSocketClient::Close() { impl_->Close(); }

// Runs what is ready without waiting and returns how many completions ran. An error raised by a
// handler passes through to the caller, and the remaining work waits for the next call.
size_t WebSocketClient::Poll() {
    // A handler may drop the last reference to this client.
    auto keep = shared_from_this();
    asio::io_context& io = impl_->io;
    // The context stops once it runs out of work; without the restart, later polls would return 0
    // at once.
    if (io.stopped()) io.restart();
    return io.poll();
}

WebSocketClient::State WebSocketClient::GetState() const { return impl_->state; }

const std::string& WebSocketClient::Url() const { return impl_->address.url; }

const std::string& WebSocketClient::UrlForLog() const { return impl_->address.forLog; }

}  // namespace Norq::Platform
