#pragma once
// A WebSocket server for tests, on 127.0.0.1 with a port of its own (bound to port 0),
// running in a thread of its own. By default it speaks TLS with a fresh self-signed
// certificate (CertificatePem() is what a client must trust); it records every binary
// message it receives and sends or closes on request.
//
//   TestWebSocketServer server;
//   transport->TrustAnchorPem = server.CertificatePem();
//   transport->CreateConnect("127.0.0.1", server.Port());

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norq::Testing {

class TestWebSocketServer {
public:
    struct Options {
        // false: plain WebSocket, no TLS.
        bool tls = true;
        // The certificate's subject alternative names.
        std::string subjectAltName = "DNS:localhost,IP:127.0.0.1";
    };

    TestWebSocketServer();
    explicit TestWebSocketServer(Options options);
    ~TestWebSocketServer();
    TestWebSocketServer(const TestWebSocketServer&) = delete;
    TestWebSocketServer& operator=(const TestWebSocketServer&) = delete;

    uint16_t Port() const;
    // The server's certificate (PEM); empty without TLS.
    const std::string& CertificatePem() const;

    // Binary messages received, in arrival order.
    std::vector<std::vector<uint8_t>> Received() const;
    // Upgrades completed, connections open now, connections that ended (either side),
    // TLS handshakes that failed.
    size_t Accepted() const;
    size_t Open() const;
    size_t Ended() const;
    size_t TlsFailures() const;
    // The close code of each connection the client closed, in order.
    std::vector<uint16_t> CloseCodes() const;

    // A binary message to every open connection.
    void Send(std::vector<uint8_t> message);
    // A close frame (normal closure) to every open connection.
    void CloseAll();

    // A port on 127.0.0.1 that nothing listens on (a refused connection).
    static uint16_t ClosedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Norq::Testing
