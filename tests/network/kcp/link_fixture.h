#pragma once
// A client on a virtual monotonic clock, and a scripted server that speaks raw KCP
// so tests can send what a well-behaved server never would. Real UDP on 127.0.0.1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/kcp/kcp_client.h"
#include "network/kcp/kcp_server.h"
#include "network/kcp/udp_socket.h"
#include "platform/kcp/kcp.h"

namespace Norq::Network::Kcp::Testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Frame(size_t size, uint8_t seed = 0) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
    return b;
}

struct ManualClock {
    uint64_t now = 5000;
    KcpClock Fn() {
        return [this] { return now; };
    }
};

// Records what the client reports.
struct ClientProbe {
    explicit ClientProbe(ManualClock& clock)
        : client([this] { ++connected; },
                 [this](std::span<const uint8_t> d, KcpChannel ch) {
                     if (throwOnData) throw std::runtime_error("handler broke");
                     data.emplace_back(Bytes(d.begin(), d.end()), ch);
                 },
                 [this] { ++disconnected; },
                 [this](ErrorCode code, const std::string& text) { errors.emplace_back(code, text); }, clock.Fn()) {}

    int connected = 0;
    int disconnected = 0;
    bool throwOnData = false;
    std::vector<std::pair<Bytes, KcpChannel>> data;
    std::vector<std::pair<ErrorCode, std::string>> errors;
    KcpClient client;
};

// A server end made of a bare socket and a bare KCP core (conversation 0).
struct ScriptedServer {
    explicit ScriptedServer(ManualClock& clock) : clock(clock) {
        socket.Open();
        sockaddr_in local = *UdpSocket::Resolve("127.0.0.1", 0);
        socket.Bind(local);
        core.SetNoDelay(1, 10, 2, true);
        core.SetWindowSize(4096, 4096);
        core.SetMtu(1199);
        core.Update(Now());
    }
    uint32_t Now() const { return static_cast<uint32_t>(clock.now); }
    uint16_t Port() const { return socket.LocalPort(); }

    // Reads what the client sent; feeds the KCP part to the core unless deaf.
    void Pump() {
        Bytes buffer(2000);
        size_t size = 0;
        sockaddr_in from{};
        while (socket.Receive(buffer, size, &from)) {
            client = from;
            known = true;
            ++datagrams;
            if (!deaf && size > 1 && buffer[0] == 1) core.Input(std::span<const uint8_t>(buffer.data() + 1, size - 1));
        }
        core.Update(Now());
        for (int n; (n = core.PeekSize()) >= 0;) {
            Bytes m(n);
            core.Receive(m);
            messages.push_back(m);
        }
    }
    void SendMessage(KcpHeader kind, const Bytes& content = {}) {
        Bytes m{static_cast<uint8_t>(kind)};
        m.insert(m.end(), content.begin(), content.end());
        core.Send(m);
        core.Flush();
    }
    void SendRaw(const Bytes& datagram) {
        ASSERT_TRUE(known);
        socket.Send(datagram, &client);
    }

    ManualClock& clock;
    UdpSocket socket;
    sockaddr_in client{};
    bool known = false;
    bool deaf = false;
    int datagrams = 0;
    std::vector<Bytes> messages;
    Platform::Kcp::Kcp core{0, [this](const uint8_t* p, size_t n) {
                                if (!known) return;
                                Bytes d{1};
                                d.insert(d.end(), p, p + n);
                                socket.Send(d, &client);
                            }};
};

}  // namespace Norq::Network::Kcp::Testing
