// KService over real UDP sockets on 127.0.0.1 (port 0), on a virtual clock.
#include <gtest/gtest.h>

#include "network/kcp/udp_socket.h"
#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

const IPAddress kLoopback = IPAddress::Loopback;

struct Loopback {
    TransportLog log;
    LoopbackClock clock;
    std::shared_ptr<KService> server;
    std::shared_ptr<KService> client;
    Events serverEvents, clientEvents;

    Loopback() {
        server = Make();
        client = Make();
        serverEvents.Attach(*server);
        clientEvents.Attach(*client);
        server->StartServer(IPEndPoint(kLoopback, 0));
    }
    // Ids from the OS random source.
    std::shared_ptr<KService> Make() { return std::make_shared<KService>(clock.Settings()); }
    template <class F>
    bool RunUntil(F&& done) {
        return clock.RunUntil(
            [this] {
                client->LateUpdate();
                server->LateUpdate();
            },
            done);
    }
};

TEST(TesselUdp, MessagesBothWaysOverLoopback) {
    Loopback l;
    ASSERT_NE(l.server->LocalPort(), 0);
    const uint32_t id = l.client->Connect(IPEndPoint(kLoopback, l.server->LocalPort()));
    const Bytes big(100000, 0x33);
    l.client->Send(id, Bytes{1, 2, 3}, 1);
    l.client->Send(id, big, 1);
    ASSERT_TRUE(l.RunUntil([&] { return l.serverEvents.messages.size() == 2; }));
    EXPECT_EQ(l.serverEvents.messages[0], (Bytes{1, 2, 3}));
    EXPECT_EQ(l.serverEvents.messages[1], big);
    ASSERT_EQ(l.serverEvents.seen.front().rfind("accept ", 0), 0u);
    const uint32_t serverId = static_cast<uint32_t>(std::stoul(l.serverEvents.seen.front().substr(7)));
    EXPECT_NE(serverId, 0u);
    l.server->Send(serverId, Bytes{9}, 1);
    ASSERT_TRUE(l.RunUntil([&] { return l.clientEvents.messages.size() == 1; }));
    l.client->Disconnect(id, 0);
    ASSERT_TRUE(l.RunUntil([&] { return !l.serverEvents.seen.empty() && l.serverEvents.seen.back().starts_with("closed"); }));
    EXPECT_EQ(l.clientEvents.seen.back(), "closed " + std::to_string(id));
}

TEST(TesselUdp, DatagramLongerThan1200BytesIsDropped) {
    Loopback l;
    Norq::Network::Kcp::UdpSocket raw;
    raw.Open();
    raw.Bind(*Norq::Network::Kcp::UdpSocket::Resolve("127.0.0.1", 0));
    const auto to = *Norq::Network::Kcp::UdpSocket::Resolve("127.0.0.1", l.server->LocalPort());
    Bytes request(1300, 0);
    request[0] = 1;
    raw.Send(request, &to);
    raw.Send(Bytes{1, 0, 5, 0, 0, 0}, &to);
    ASSERT_TRUE(l.RunUntil([&] { return l.server->PendingAcceptCount() == 1; }));
    EXPECT_TRUE(l.log.Contains("数据报过长"));
}

}  // namespace
}  // namespace Tessel::Transport::Testing
