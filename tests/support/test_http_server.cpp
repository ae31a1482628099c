#include "support/test_http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/test_certificate.h"

namespace Norq::Testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string PathOf(std::string_view target) { return std::string(target.substr(0, target.find('?'))); }

// A fresh key and a certificate for 127.0.0.1 signed by itself: a client that
// verifies its peer must refuse it.
void UseSelfSignedCertificate(asio::ssl::context& context) {
    const TestCertificate cert = TestCertificate::SelfSigned("IP:127.0.0.1");
    context.use_certificate_chain(asio::buffer(cert.certificatePem));
    context.use_private_key(asio::buffer(cert.privateKeyPem), asio::ssl::context::pem);
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (IEquals(n, name)) return v;
    return std::nullopt;
}

std::string RecordedRequest::Path() const { return PathOf(target); }

struct TestHttpServer::Impl {
    struct Entry {
        std::string method;
        std::string path;
        HttpRoute response;
    };

    asio::io_context io{1};
    asio::ssl::context tls{asio::ssl::context::tls_server};
    bool useTls = false;
    tcp::acceptor acceptor{io};
    uint16_t port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    std::vector<Entry> routes;
    std::vector<RecordedRequest> requests;

    HttpRoute Find(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex);
        for (const Entry& e : routes)
            if (e.path == path && (e.method.empty() || e.method == method)) return e.response;
        HttpRoute missing;
        missing.status = 404;
        missing.body = "no route";
        return missing;
    }

    asio::awaitable<void> Wait(std::chrono::milliseconds delay) {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        timer.expires_after(delay);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }

    // false: the client went away.
    template <class Stream>
    asio::awaitable<bool> Write(Stream& socket, std::string_view bytes) {
        boost::system::error_code ec;
        co_await asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()),
                                   asio::redirect_error(asio::use_awaitable, ec));
        co_return !ec;
    }

    // Writes one response; false when the connection is to be closed.
    template <class Stream>
    asio::awaitable<bool> Answer(Stream& socket, const HttpRoute& r, bool headRequest, bool keepAlive) {
        if (r.delay.count() > 0) co_await Wait(r.delay);
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " +
                           std::string(http::obsolete_reason(static_cast<http::status>(r.status))) + "\r\n";
        for (const auto& [n, v] : r.headers) head += n + ": " + v + "\r\n";
        if (r.chunked) head += "Transfer-Encoding: chunked\r\n";
        else head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        if (!keepAlive) head += "Connection: close\r\n";
        head += "\r\n";
        if (!co_await Write(socket, head)) co_return false;
        if (headRequest) co_return keepAlive;

        const size_t limit = r.dropAfter ? std::min(*r.dropAfter, r.body.size()) : r.body.size();
        const size_t step = r.bytesPerSecond ? std::max<size_t>(1, r.bytesPerSecond / 20) : limit;
        size_t sent = 0;
        while (sent < limit) {
            size_t n = std::min(limit - sent, std::max<size_t>(step, 1));
            if (r.pause.count() > 0 && sent < r.pauseAfter) n = std::min(n, r.pauseAfter - sent);
            std::string_view piece(r.body.data() + sent, n);
            if (r.chunked) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", n);
                std::string framed = size;
                framed.append(piece);
                framed += "\r\n";
                if (!co_await Write(socket, framed)) co_return false;
            } else if (!co_await Write(socket, piece)) {
                co_return false;
            }
            sent += n;
            if (r.pause.count() > 0 && sent == r.pauseAfter) co_await Wait(r.pause);
            if (r.bytesPerSecond && sent < limit)
                co_await Wait(std::chrono::milliseconds(1000 * n / r.bytesPerSecond));
        }
        if (r.dropAfter && *r.dropAfter < r.body.size()) co_return false;
        if (r.chunked && !co_await Write(socket, "0\r\n\r\n")) co_return false;
        co_return keepAlive;
    }

    template <class Stream>
    asio::awaitable<void> Serve(Stream& socket) {
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(64u << 20);
            boost::system::error_code ec;
            co_await http::async_read(socket, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            const auto& message = parser.get();
            RecordedRequest seen;
            seen.method = std::string(message.method_string());
            seen.target = std::string(message.target());
            for (const auto& field : message) seen.headers.emplace_back(field.name_string(), field.value());
            seen.body = message.body();
            const bool keepAlive = message.keep_alive();
            const bool headRequest = message.method() == http::verb::head;
            HttpRoute route = Find(seen.method, seen.Path());
            {
                std::lock_guard lock(mutex);
                requests.push_back(std::move(seen));
            }
            if (!co_await Answer(socket, route, headRequest, keepAlive)) break;
        }
    }

    asio::awaitable<void> Session(tcp::socket socket) {
        if (useTls) {
            asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
            boost::system::error_code ec;
            co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
            if (!ec) co_await Serve(stream);
            Close(stream.next_layer());
        } else {
            co_await Serve(socket);
            Close(socket);
        }
    }

    static void Close(tcp::socket& socket) {
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    asio::awaitable<void> Accept() {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            // The head and the body go in separate writes: no Nagle wait between them.
            socket.set_option(tcp::no_delay(true), ec);
            asio::co_spawn(io, Session(std::move(socket)), asio::detached);
        }
    }
};

TestHttpServer::TestHttpServer(Transport transport) : impl_(std::make_unique<Impl>()) {
    if (transport == Transport::SelfSignedTls) {
        impl_->useTls = true;
        UseSelfSignedCertificate(impl_->tls);
    }
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    asio::co_spawn(impl_->io, impl_->Accept(), asio::detached);
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

TestHttpServer::~TestHttpServer() {
    impl_->io.stop();
    impl_->thread.join();
}

uint16_t TestHttpServer::Port() const { return impl_->port; }

std::string TestHttpServer::Url(std::string_view target) const {
    return (impl_->useTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(impl_->port) +
           std::string(target);
}

void TestHttpServer::Route(std::string method, std::string path, HttpRoute response) {
    std::lock_guard lock(impl_->mutex);
    for (Impl::Entry& e : impl_->routes) {
        if (e.method == method && e.path == path) {
            e.response = std::move(response);
            return;
        }
    }
    impl_->routes.push_back({std::move(method), std::move(path), std::move(response)});
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

size_t TestHttpServer::RequestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

uint16_t TestHttpServer::ClosedPort() {
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();  // closed again when the probe goes
}

}  // namespace Norq::Testing
