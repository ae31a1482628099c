/*
 * Does its work inside Pump, with no thread of its own, so bytes cross only while the test keeps
 * calling it. A call first accepts the waiting clients and connects each to the server, then moves
 * whatever is ready in both directions. The relayed sockets do not block, and bytes a receiver has
 * no room for wait in the pair until a later call.
 */
#pragma once
// A TCP relay on 127.0.0.1 in front of a server, pumped by the test: each connection
// made to Port() gets one of its own to the server, and the bytes go across both ways.
// Silenced, it reads and drops everything while keeping every connection open, as a
// proxy that stops forwarding does.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Norq::Tests {

class TcpRelay {
public:
    explicit TcpRelay(uint16_t serverPort) : serverPort_(serverPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system choose a free port, which getsockname reads back below for Port()
        // to return.
        sockaddr_in at = Loopback(0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listener_, 8) != 0) {
            throw std::runtime_error("relay listen");
        }
        // Pump accepts until no client is waiting; on a blocking listener that last accept would
        // hang the test.
        NonBlocking(listener_);
        socklen_t length = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
    }
    ~TcpRelay() {
        for (auto& p : pairs_) p.Close();
        ::close(listener_);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    uint16_t Port() const { return port_; }
    // Affects bytes read from now on: those already queued are still sent, and those dropped while
    // silent do not come back when it is turned off.
    void SetSilent(bool silent) { silent_ = silent; }

    void Pump() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to = Loopback(serverPort_);
            // The server socket still blocks at this point, so the connection is settled before
            // the pair is stored. If the server refuses, the client sees its accepted connection
            // close.
            if (::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(server);
                ::close(client);
                continue;
            }
            NonBlocking(client);
            NonBlocking(server);
            pairs_.push_back(Pair{client, server, true, {}, {}});
        }
        for (auto& p : pairs_) {
            // When either direction ends, the pair ends as a whole and both sockets are closed in
            // this same pass. Ended pairs stay in the list and are skipped through their flag.
            if (p.open) p.open = Move(p.client, p.server, p.toServer) && Move(p.server, p.client, p.toClient);
            if (!p.open) p.Close();
        }
    }

private:
    struct Pair {
        int client;
        int server;
        bool open = true;
        std::vector<uint8_t> toServer, toClient;  // bytes the other side did not take yet
        // Can be called repeatedly, as Pump and the destructor do: the descriptors become -1, so a
        // number the system has since reused is not closed by mistake.
        void Close() {
            if (client >= 0) ::close(client);
            if (server >= 0) ::close(server);
            client = server = -1;
            open = false;
        }
    };
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    static void NonBlocking(int s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK); }

    // False when either side has ended.
    bool Move(int from, int to, std::vector<uint8_t>& pending) {
        if (from < 0 || to < 0) return false;
        uint8_t buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            // Zero means the sender closed its end. EAGAIN below means there is nothing more to
            // read for now, which is no failure and leads on to sending.
            if (n == 0) return false;
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return false;
            }
            if (!silent_) pending.insert(pending.end(), buffer, buffer + n);
        }
        while (!pending.empty()) {
            // MSG_NOSIGNAL turns a send to a closed peer into an error return; without it SIGPIPE
            // would kill the test process.
            const ssize_t n = ::send(to, pending.data(), pending.size(), MSG_NOSIGNAL);
            // A full send buffer keeps the pair open with the rest still queued. If 4000 of 10000
            // bytes were taken, the remaining 6000 stay at the front in order for the next Pump.
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            pending.erase(pending.begin(), pending.begin() + n);
        }
        return true;
    }

    int listener_ = -1;
    uint16_t serverPort_;
    uint16_t port_ = 0;
    bool silent_ = false;
    std::vector<Pair> pairs_;
};

}  // namespace Norq::Tests
