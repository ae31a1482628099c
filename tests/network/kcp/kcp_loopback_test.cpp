// The client against the server mirror over real UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "link_fixture.h"
#include "platform/log/engine_log.h"

using namespace Norq::Network::Kcp;
using namespace Norq::Network::Kcp::Testing;

namespace {

// Runs a server on the virtual clock and records what its callbacks report, by connection id. The
// callbacks capture this object's address, so it must stay where it was built.
struct ServerProbe {
    explicit ServerProbe(ManualClock& clock)
        : server(KcpServer::Events{[this](int id) { connected.push_back(id); },
                                   [this](int id, std::span<const uint8_t> d, KcpChannel) {
                                       // The bytes are copied because a span does not own them;
                                       // the tests look at them long after the callback has
                                       // returned.
                                       data[id].emplace_back(d.begin(), d.end());
                                       if (echo) server.Send(id, d);
                                   },
                                   [this](int id) { disconnected.push_back(id); },
                                   [this](int id, ErrorCode code, const std::string&) { errors.emplace_back(id, code); }},
                 KcpConfig{}, clock.Fn()) {
        // Port 0 lets the system pick a free one, so parallel runs do not collide; clients ask
        // LocalPort for it.
        server.Start(0);
    }
    bool echo = false;
    std::vector<int> connected, disconnected;
    std::map<int, std::vector<Bytes>> data;
    std::vector<std::pair<int, ErrorCode>> errors;
    // Declared last, so the lists its callbacks write to are built before it and destroyed after
    // it.
    KcpServer server;
};

class KcpLoopback : public ::testing::Test {
protected:
    // The server ticks on both sides of the clients, so a message and its answer can often pass
    // within one step. Only probes in the clients list are ticked.
    void Step(uint32_t ms = 10) {
        clock.now += ms;
        sp.server.Tick();
        for (ClientProbe* c : clients) c->client.Tick();
        sp.server.Tick();
    }
    template <typename P>
    bool RunUntil(P done, int rounds = 2000) {
        // The condition is tested before each step and once more for the result, so it must bear
        // repeated calls. The default of 2000 rounds is 20000 ms of virtual time, after which the
        // caller sees false.
        for (int i = 0; i < rounds && !done(); ++i) Step();
        return done();
    }
    ClientProbe& AddClient() {
        // Held by pointer so that a probe keeps its address when the vector grows, and references
        // returned earlier stay valid.
        owned.push_back(std::make_unique<ClientProbe>(clock));
        clients.push_back(owned.back().get());
        owned.back()->client.Connect("127.0.0.1", sp.server.LocalPort());
        return *owned.back();
    }

    Norq::Platform::ScopedLogCapture log;
    ManualClock clock;
    ServerProbe sp{clock};
    std::vector<std::unique_ptr<ClientProbe>> owned;
    // Kept apart from owned so that a test can stop ticking a client without destroying it.
    std::vector<ClientProbe*> clients;
};

TEST_F(KcpLoopback, HandshakeFramesBothWaysAndDisconnect) {
    ClientProbe& c = AddClient();
    ASSERT_TRUE(RunUntil([&] { return c.connected == 1 && sp.connected.size() == 1; }));
    const int id = sp.connected[0];
    EXPECT_TRUE(sp.server.IsAuthenticated(id));

    // The sizes sit around the edges of a segment: with its kind byte a frame of 1174 fills one
    // segment of 1175 exactly, and 1175 needs a second. The last is the largest frame allowed.
    const std::vector<size_t> sizes = {1, 2, 1173, 1174, 1175, 1176, 65536, 298449};
    for (size_t i = 0; i < sizes.size(); ++i) c.client.Send(Frame(sizes[i], static_cast<uint8_t>(i)));
    // The patterns start at 100 here and at 0 in the other direction, so frames that were swapped,
    // reordered or sent back would not compare equal.
    for (size_t i = 0; i < sizes.size(); ++i) sp.server.Send(id, Frame(sizes[i], static_cast<uint8_t>(i + 100)));
    ASSERT_TRUE(RunUntil([&] { return sp.data[id].size() == sizes.size() && c.data.size() == sizes.size(); }));
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sp.data[id][i], Frame(sizes[i], static_cast<uint8_t>(i))) << i;
        EXPECT_EQ(c.data[i].first, Frame(sizes[i], static_cast<uint8_t>(i + 100))) << i;
        EXPECT_EQ(c.data[i].second, KcpChannel::Reliable);
    }

    c.client.Disconnect();
    EXPECT_EQ(c.disconnected, 1);
    ASSERT_TRUE(RunUntil([&] { return sp.disconnected.size() == 1; }));
    EXPECT_EQ(sp.disconnected[0], id);
    EXPECT_EQ(sp.server.ConnectionCount(), 0u);
    EXPECT_TRUE(c.errors.empty());
    EXPECT_TRUE(sp.errors.empty());
}

TEST_F(KcpLoopback, ServerPingsKeepAnIdleLinkUpForAMinute) {
    ClientProbe& c = AddClient();
    ASSERT_TRUE(RunUntil([&] { return c.connected == 1; }));
    // 6000 steps of 10 ms make a minute, six times the time-out, with no frame sent by either
    // side.
    for (int i = 0; i < 6000; ++i) Step();
    EXPECT_TRUE(c.client.Connected());
    EXPECT_TRUE(c.errors.empty());
    EXPECT_TRUE(sp.errors.empty());
}

TEST_F(KcpLoopback, ServerUnreliableFramesAndServerDisconnect) {
    ClientProbe& c = AddClient();
    ASSERT_TRUE(RunUntil([&] { return sp.connected.size() == 1 && c.connected == 1; }));
    const int id = sp.connected[0];
    // 1199 bytes and the channel byte fill a datagram of 1200 exactly.
    sp.server.Send(id, Frame(1199, 3), KcpChannel::Unreliable);
    ASSERT_TRUE(RunUntil([&] { return c.data.size() == 1; }));
    EXPECT_EQ(c.data[0].first, Frame(1199, 3));
    EXPECT_EQ(c.data[0].second, KcpChannel::Unreliable);

    sp.server.Disconnect(id);
    // The side that disconnects gets its notice inside the call; the other side has to wait for
    // the message to arrive.
    EXPECT_EQ(sp.disconnected.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return c.disconnected == 1; }));
    EXPECT_TRUE(c.errors.empty()) << "a server's disconnect is no error";
    EXPECT_TRUE(log.Sink().Contains("KcpClientConnection: received disconnect message"));
}

TEST_F(KcpLoopback, OneConversationPerClientAddress) {
    ClientProbe& a = AddClient();
    ClientProbe& b = AddClient();
    ASSERT_TRUE(RunUntil([&] { return a.connected == 1 && b.connected == 1; }));
    ASSERT_EQ(sp.connected.size(), 2u);
    sp.echo = true;
    a.client.Send(Frame(10, 1));
    // The frames differ in size and content, so an echo sent to the wrong client would be seen.
    b.client.Send(Frame(20, 2));
    ASSERT_TRUE(RunUntil([&] { return a.data.size() == 1 && b.data.size() == 1; }));
    EXPECT_EQ(a.data[0].first, Frame(10, 1));
    EXPECT_EQ(b.data[0].first, Frame(20, 2));

    // A client that vanishes times out on the server; the other link stays.
    clients.erase(clients.begin());
    // 11000 ms, past the time-out of 10000. The first client is no longer ticked and says no
    // goodbye, so the server can only learn of its end from the silence.
    for (int i = 0; i < 1100; ++i) Step();
    ASSERT_EQ(sp.errors.size(), 1u);
    EXPECT_EQ(sp.errors[0].second, ErrorCode::Timeout);
    EXPECT_EQ(sp.server.ConnectionCount(), 1u);
    EXPECT_TRUE(b.client.Connected());
}

TEST_F(KcpLoopback, AClientCanConnectAgainAfterTheEnd) {
    ClientProbe& c = AddClient();
    ASSERT_TRUE(RunUntil([&] { return c.connected == 1; }));
    c.client.Disconnect();
    // Waits until the server has dropped the old connection, so the new handshake meets no
    // leftover state. The probe's counts go on from the first link, hence the 2 below.
    ASSERT_TRUE(RunUntil([&] { return sp.disconnected.size() == 1; }));
    c.client.Connect("127.0.0.1", sp.server.LocalPort());
    ASSERT_TRUE(RunUntil([&] { return c.connected == 2 && sp.connected.size() == 2; }));
    sp.echo = true;
    c.client.Send(Frame(7));
    ASSERT_TRUE(RunUntil([&] { return c.data.size() == 1; }));
}

TEST_F(KcpLoopback, CallbacksMayReconnectOrDestroyTheClient) {
    // Reconnecting from the end notice.
    int ups = 0, ends = 0;
    std::unique_ptr<KcpClient> client;
    client = std::make_unique<KcpClient>(
        [&] { ++ups; }, nullptr,
        [&] {
            // Only the first end reconnects. This runs inside the Tick that ended the old link,
            // which must leave the new attempt untouched.
            if (++ends == 1) client->Connect("127.0.0.1", sp.server.LocalPort());
        },
        nullptr, clock.Fn());
    client->Connect("127.0.0.1", sp.server.LocalPort());
    auto step = [&] {
        // This client is not in the fixture's list, so it is ticked here, and only while it
        // exists.
        clock.now += 10;
        sp.server.Tick();
        if (client) client->Tick();
    };
    for (int i = 0; i < 50 && ups < 1; ++i) step();
    ASSERT_EQ(ups, 1);
    ASSERT_EQ(sp.connected.size(), 1u);
    sp.server.Disconnect(sp.connected[0]);
    for (int i = 0; i < 50 && ups < 2; ++i) step();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ups, 2);

    // Destroying the client from its data handler while more messages wait.
    int seen = 0;
    client = std::make_unique<KcpClient>(
        nullptr,
        [&](std::span<const uint8_t>, KcpChannel) {
            // Counted before the reset, since destroying the client may take this handler and its
            // captures with it.
            ++seen;
            client.reset();
        },
        nullptr, nullptr, clock.Fn());
    client->Connect("127.0.0.1", sp.server.LocalPort());
    // The earlier client connected twice, so this one is the third, at index 2.
    for (int i = 0; i < 50 && sp.connected.size() < 3; ++i) step();
    ASSERT_EQ(sp.connected.size(), 3u);
    for (int i = 0; i < 5; ++i) sp.server.Send(sp.connected[2], Frame(100));
    for (int i = 0; i < 20; ++i) step();
    // Five frames were sent, but the first one destroyed the client; the others must not be
    // delivered.
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(client);
}

// A server callback may stop or destroy the server while more messages wait, from
// the same client and from another: nothing more is reported, nothing freed is read.
TEST_F(KcpLoopback, CallbacksMayStopOrDestroyTheServer) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "stop");
        int seen = 0;
        std::unique_ptr<KcpServer> server;
        server = std::make_unique<KcpServer>(KcpServer::Events{nullptr,
                                                               [&](int, std::span<const uint8_t>, KcpChannel) {
                                                                   ++seen;
                                                                   if (destroy) {
                                                                       server.reset();
                                                                   } else {
                                                                       server->Stop();
                                                                   }
                                                               },
                                                               [&](int) { ++seen; }, [&](int, ErrorCode, const std::string&) { ++seen; }},
                                             KcpConfig{}, clock.Fn());
        server->Start(0);
        ClientProbe a(clock), b(clock);
        a.client.Connect("127.0.0.1", server->LocalPort());
        b.client.Connect("127.0.0.1", server->LocalPort());
        auto step = [&] {
            clock.now += 10;
            if (server) server->Tick();
            a.client.Tick();
            b.client.Tick();
        };
        for (int i = 0; i < 50 && (a.connected == 0 || b.connected == 0); ++i) step();
        ASSERT_EQ(a.connected + b.connected, 2);
        // Both clients send several frames, so more are waiting, from the same connection and from
        // the other, when the first callback stops the server.
        for (int i = 0; i < 3; ++i) {
            a.client.Send(Frame(1));
            b.client.Send(Frame(2));
        }
        for (int i = 0; i < 20; ++i) step();
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(server == nullptr, destroy);
    }
}

TEST_F(KcpLoopback, OnTheRealClock) {
    // No virtual time: the default monotonic clock drives both ends.
    std::vector<Bytes> got;
    int up = 0;
    KcpServer server(KcpServer::Events{nullptr,
                                       [&](int id, std::span<const uint8_t> d, KcpChannel) {
                                           server.Send(id, d);
                                       },
                                       nullptr, nullptr});
    server.Start(0);
    KcpClient client([&] { ++up; }, [&](std::span<const uint8_t> d, KcpChannel) { got.emplace_back(d.begin(), d.end()); },
                     nullptr, nullptr);
    client.Connect("127.0.0.1", server.LocalPort());
    for (int i = 0; i < 2000 && got.empty(); ++i) {
        // Sends nothing until the link is up, then one frame every 100 rounds until an answer
        // arrives. Several echoes may be on their way, so only the first is compared.
        if (up == 1 && i % 100 == 0) client.Send(Frame(64 * 1024));
        server.Tick();
        client.Tick();
        ::usleep(1000);
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], Frame(64 * 1024));
}

}  // namespace
