#include "support/test_websocket_server.h"

// First: Asio's awaitable header uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "support/test_certificate.h"

namespace Norq::Testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

struct TestWebSocketServer::Impl {
    // What the io thread keeps of an open connection.
    struct Handle {
        std::function<void(std::vector<uint8_t>)> send;
        std::function<void()> close;
    };

    // One connection: the stream, and its writes one after another.
    template <class Stream>
    struct Connection : std::enable_shared_from_this<Connection<Stream>> {
        template <class... A>
        explicit Connection(A&&... args) : ws(std::forward<A>(args)...) {}
        Stream ws;
        std::deque<std::vector<uint8_t>> out;
        bool writing = false;
        bool closing = false;

        void Send(std::vector<uint8_t> message) {
            if (closing) return;
            out.push_back(std::move(message));
            if (!writing) WriteNext();
        }
        void WriteNext() {
            writing = true;
            ws.binary(true);
            ws.async_write(asio::buffer(out.front()), [self = this->shared_from_this()](error_code ec, size_t) {
                self->writing = false;
                if (ec) return;
                self->out.pop_front();
                if (!self->out.empty()) return self->WriteNext();
                if (self->closing) self->ws.async_close(websocket::close_code::normal, [self](error_code) {});
            });
        }
        void Close() {
            if (closing) return;
            closing = true;
            if (!writing) {
                ws.async_close(websocket::close_code::normal, [self = this->shared_from_this()](error_code) {});
            }
        }
    };

    explicit Impl(Options o) : options(std::move(o)) {
        if (options.tls) {
            const TestCertificate cert = TestCertificate::SelfSigned(options.subjectAltName);
            certificatePem = cert.certificatePem;
            tls.use_certificate_chain(asio::buffer(cert.certificatePem));
            tls.use_private_key(asio::buffer(cert.privateKeyPem), asio::ssl::context::pem);
        }
    }

    Options options;
    asio::io_context io{1};
    asio::ssl::context tls{asio::ssl::context::tls_server};
    std::string certificatePem;
    tcp::acceptor acceptor{io};
    uint16_t port = 0;
    std::thread thread;

    // The io thread's.
    std::list<Handle> open;

    mutable std::mutex mutex;
    std::vector<std::vector<uint8_t>> received;
    std::vector<uint16_t> closeCodes;
    size_t accepted = 0;
    size_t openCount = 0;
    size_t ended = 0;
    size_t tlsFailures = 0;

    template <class Stream>
    asio::awaitable<void> Serve(std::shared_ptr<Connection<Stream>> c) {
        error_code ec;
        co_await c->ws.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        auto handle = open.insert(open.end(),
                                  Handle{[c](std::vector<uint8_t> m) { c->Send(std::move(m)); }, [c] { c->Close(); }});
        {
            std::lock_guard lock(mutex);
            ++accepted;
            ++openCount;
        }
        beast::flat_buffer buffer;
        for (;;) {
            co_await c->ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            const auto data = buffer.cdata();
            const auto* bytes = static_cast<const uint8_t*>(data.data());
            std::lock_guard lock(mutex);
            received.emplace_back(bytes, bytes + data.size());
            buffer.consume(buffer.size());
        }
        open.erase(handle);
        std::lock_guard lock(mutex);
        --openCount;
        ++ended;
        if (ec == websocket::error::closed) closeCodes.push_back(static_cast<uint16_t>(c->ws.reason().code));
    }

    asio::awaitable<void> Session(tcp::socket socket) {
        if (options.tls) {
            using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
            auto c = std::make_shared<Connection<Stream>>(std::move(socket), tls);
            error_code ec;
            co_await c->ws.next_layer().async_handshake(asio::ssl::stream_base::server,
                                                        asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                std::lock_guard lock(mutex);
                ++tlsFailures;
                co_return;
            }
            co_await Serve(c);
        } else {
            using Stream = websocket::stream<beast::tcp_stream>;
            co_await Serve(std::make_shared<Connection<Stream>>(std::move(socket)));
        }
    }

    asio::awaitable<void> Accept() {
        for (;;) {
            error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            socket.set_option(tcp::no_delay(true), ec);
            asio::co_spawn(io, Session(std::move(socket)), asio::detached);
        }
    }
};

TestWebSocketServer::TestWebSocketServer() : TestWebSocketServer(Options{}) {}

TestWebSocketServer::TestWebSocketServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    asio::co_spawn(impl_->io, impl_->Accept(), asio::detached);
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

TestWebSocketServer::~TestWebSocketServer() {
    impl_->io.stop();
    impl_->thread.join();
}

uint16_t TestWebSocketServer::Port() const { return impl_->port; }

const std::string& TestWebSocketServer::CertificatePem() const { return impl_->certificatePem; }

std::vector<std::vector<uint8_t>> TestWebSocketServer::Received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

size_t TestWebSocketServer::Accepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

size_t TestWebSocketServer::Open() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->openCount;
}

size_t TestWebSocketServer::Ended() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ended;
}

size_t TestWebSocketServer::TlsFailures() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->tlsFailures;
}

std::vector<uint16_t> TestWebSocketServer::CloseCodes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closeCodes;
}

void TestWebSocketServer::Send(std::vector<uint8_t> message) {
    asio::post(impl_->io, [impl = impl_.get(), message = std::move(message)] {
        for (auto& h : impl->open) h.send(message);
    });
}

void TestWebSocketServer::CloseAll() {
    asio::post(impl_->io, [impl = impl_.get()] {
        for (auto& h : impl->open) h.close();
    });
}

uint16_t TestWebSocketServer::ClosedPort() {
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

}  // namespace Norq::Testing
