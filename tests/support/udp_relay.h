#pragma once
// A UDP relay on 127.0.0.1 between one client and a server, pumped by the test: what
// the client sends to Port() goes to the server from a socket of the relay's own, and
// the server's answers go back to the client. Silenced, it reads and drops everything
// while both sockets stay open, as a path that stops forwarding does.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace Norq::Tests {

class UdpRelay {
public:
    explicit UdpRelay(uint16_t serverPort) : front_(Open()), back_(Open()) {
        server_ = Loopback(serverPort);
        sockaddr_in at = Loopback(0);
        socklen_t length = sizeof at;
        ::getsockname(front_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
    }
    ~UdpRelay() {
        ::close(front_);
        ::close(back_);
    }
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t Port() const { return port_; }
    void SetSilent(bool silent) { silent_ = silent; }
    // Datagrams forwarded so far.
    uint64_t Forwarded() const { return forwarded_; }

    // Moves every waiting datagram one hop on (or drops it when silent).
    void Pump() {
        uint8_t buffer[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(front_, buffer, sizeof buffer, MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) break;
            client_ = from;
            hasClient_ = true;
            if (!silent_) Forward(back_, buffer, n, server_);
        }
        for (;;) {
            const ssize_t n = ::recvfrom(back_, buffer, sizeof buffer, MSG_DONTWAIT, nullptr, nullptr);
            if (n < 0) break;
            if (!silent_ && hasClient_) Forward(front_, buffer, n, client_);
        }
    }

    // A loopback port nobody listens on (bound once, then closed).
    static uint16_t RefusingPort() {
        const int s = Open();
        sockaddr_in at = Loopback(0);
        socklen_t length = sizeof at;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &length);
        ::close(s);
        return ntohs(at.sin_port);
    }

private:
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    static int Open() {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (s < 0) throw std::runtime_error("relay socket");
        sockaddr_in at = Loopback(0);
        if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            ::close(s);
            throw std::runtime_error("relay bind");
        }
        return s;
    }
    void Forward(int socket, const uint8_t* data, ssize_t size, const sockaddr_in& to) {
        ::sendto(socket, data, static_cast<size_t>(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++forwarded_;
    }

    int front_;
    int back_;
    uint16_t port_ = 0;
    sockaddr_in server_{};
    sockaddr_in client_{};
    bool hasClient_ = false;
    bool silent_ = false;
    uint64_t forwarded_ = 0;
};

}  // namespace Norq::Tests
