// The worker-thread KCP transport over real UDP on 127.0.0.1 against the demo game
// server, on the steady clock: the test thread ticks the server and the transport
// while the worker runs the client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "demo/server/demo_game_server.h"
#include "network/base/opcode_type_map.h"
#include "network/frame/message_frame.h"
#include "network/transport/kcp_network_server_in_thread.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"
#include "test_messages.h"
#include "toolbox/log/norq_log.h"

namespace {

using Main::Network::KcpNetworkServerInThread;
using Main::Network::MessageFrame;
using Main::Network::MessageInfo;
using Main::Network::OpcodeTypeMap;
namespace Op = Hotfix::Opcodes;

Norq::XRandom DefaultStream() {
    return Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(MessageFrame::DefaultMaskSeed)));
}

// A worker error on demand: the next tick of the client raises.
class FaultyTransport : public KcpNetworkServerInThread {
public:
    ~FaultyTransport() override { EndWorker(); }
    std::atomic<bool> fail{false};

protected:
    void TickClient() override {
        if (fail.exchange(false)) throw System::InvalidOperationException("injected");
        KcpNetworkServerInThread::TickClient();
    }
};

// The worker fails before it carries out anything: creating the client raises.
class NoClientTransport : public KcpNetworkServerInThread {
public:
    ~NoClientTransport() override { EndWorker(); }

protected:
    void InitClient() override { throw System::InvalidOperationException("no client"); }
};

class KcpInThread : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::G2C_Login, System::TypeOf<Hotfix::G2C_Login>()));
        OpcodeTypeMap::TryAdd(std::make_unique<MessageInfo>(Op::G2C_Notice, System::TypeOf<Hotfix::G2C_Notice>()));
        server.Start(0);
        Use(std::make_shared<KcpNetworkServerInThread>());
    }
    void TearDown() override { transport->Dispose(); }

    void Use(std::shared_ptr<KcpNetworkServerInThread> t) {
        if (transport) transport->Dispose();
        transport = std::move(t);
        // The worker unmasks: the stream is read there.
        transport->SetOnGetOpcode(System::Func<uint16_t, uint16_t>(
            [this](uint16_t masked) { return MessageFrame::Unmask(receive, masked); }));
        transport->SetOnConnect(System::Action<>([this] { lines.push_back("connect"); }));
        transport->SetOnError(
            System::Action<int32_t, const std::string&>([this](int32_t code, const std::string& text) {
                lines.push_back("error:" + std::to_string(code));
                errorText = text;
            }));
        transport->SetOnDisconnected(System::Action<>([this] { lines.push_back("disconnected"); }));
        transport->SetOnResponse(
            Main::Network::Base::INetworkProtocol::ResponseHandler([this](const auto&, const MessageInfo& info) {
                lines.push_back("response:" + std::to_string(info.Opcode()));
            }));
    }

    // A new attempt: the streams start over, as the session's do. The receive stream is
    // reset before the worker can read with it (nothing arrives before the connect).
    void Connect() {
        send = DefaultStream();
        receive = DefaultStream();
        transport->CreateConnect("127.0.0.1", server.Port());
    }
    void SendLogin(const std::string& account) {
        Hotfix::C2G_Login login;
        login.set_account(account);
        transport->Send(MessageFrame::Write(send, Op::C2G_Login, login));
    }
    void Step() {
        server.Tick();
        transport->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Steps until `done`, for at most five seconds of real time.
    template <class P>
    bool RunUntil(P done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
        }
        return true;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    bool Up() {
        Connect();
        return RunUntil([&] { return Count("connect") == 1 && !server.Connections().empty(); });
    }
    std::vector<std::string> Accounts() const {
        std::vector<std::string> accounts;
        for (const auto& a : server.Arrivals()) {
            accounts.push_back(static_cast<const Norq::Demo::C2G_Login&>(*a.message).account());
        }
        return accounts;
    }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    Norq::Platform::ScopedLogCapture log;
    Norq::Demo::DemoGameServer server;
    std::shared_ptr<KcpNetworkServerInThread> transport;
    Norq::XRandom send = DefaultStream();
    Norq::XRandom receive = DefaultStream();
    std::vector<std::string> lines;
    std::string errorText;
};

TEST_F(KcpInThread, FramesSentBeforeTheLinkGoOutInOrderBeforeTheOnConnectNotice) {
    transport->SetOnConnect(transport->OnConnect() + System::Action<>([this] { SendLogin("from OnConnect"); }));
    SendLogin("before any connect");  // dropped by the CreateConnect that follows
    Connect();
    SendLogin("a");
    SendLogin("b");
    ASSERT_TRUE(RunUntil([&] { return server.Arrivals().size() == 3; }));
    // The server unmasked each one: the masks went out in the order they were drawn.
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"a", "b", "from OnConnect"}));
    // Each is answered; the link-up notice came before any answer.
    ASSERT_TRUE(RunUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "response:1002", "response:1002", "response:1002"}));
    EXPECT_TRUE(log.Sink().Contains("链接服务器成功 : IP 127.0.0.1 , Post "));
}

TEST_F(KcpInThread, CallerMayReuseItsBufferAsSoonAsSendReturns) {
    ASSERT_TRUE(Up());
    Hotfix::C2G_Login login;
    std::vector<uint8_t> buffer;
    for (const char* account : {"first", "second"}) {
        login.set_account(account);
        MessageFrame::Write(send, Op::C2G_Login, login, buffer);
        transport->Send(buffer);
        std::fill(buffer.begin(), buffer.end(), uint8_t{0xEE});
    }
    ASSERT_TRUE(RunUntil([&] { return server.Arrivals().size() == 2; }));
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(KcpInThread, ResponsesAreDecodedOnTheWorkerAndDeliveredByTick) {
    ASSERT_TRUE(Up());
    SendLogin("alice");
    Norq::Demo::G2C_Notice notice;
    server.Push(server.Connections().front(), notice);
    ASSERT_TRUE(RunUntil([&] { return lines.size() == 3; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "response:2001", "response:1002"}));
}

struct DisconnectCase {
    const char* name;
    bool connect;  // CreateConnect first
    bool linkUp;   // and wait for the link
    int disconnects;
    size_t ends;
};
void PrintTo(const DisconnectCase& c, std::ostream* os) { *os << c.name; }

class KcpInThreadDisconnect : public KcpInThread, public ::testing::WithParamInterface<DisconnectCase> {};

// Each attempt ends with one OnDisconnected, at a later Tick: with the link up, and
// also when Disconnect abandons the handshake (the server is not ticked meanwhile, so
// it cannot have answered).
TEST_P(KcpInThreadDisconnect, EachAttemptEndsOnceAtALaterTick) {
    const DisconnectCase& c = GetParam();
    if (c.connect) Connect();
    if (c.linkUp) {
        ASSERT_TRUE(RunUntil([&] { return transport->IsLinkUp() && Count("connect") == 1; }));
    }
    for (int i = 0; i < c.disconnects; ++i) transport->Disconnect();
    EXPECT_EQ(Count("disconnected"), 0u) << "nothing inside Disconnect";
    if (c.ends) {
        ASSERT_TRUE(RunUntil([&] { return Count("disconnected") == c.ends; }));
    }
    Steps(50);
    EXPECT_EQ(Count("disconnected"), c.ends);
    EXPECT_EQ(Count("connect"), c.linkUp ? 1u : 0u) << "an abandoned handshake stays abandoned";
    EXPECT_FALSE(transport->IsLinkUp());
    if (c.connect) {
        EXPECT_TRUE(RunUntil([&] { return server.Ended().size() == 1; }))
            << "the disconnect message reached the server";
        EXPECT_TRUE(server.Connections().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KcpInThreadDisconnect,
                         ::testing::Values(DisconnectCase{"BeforeAnyConnect", false, false, 1, 0},
                                           DisconnectCase{"DuringTheHandshake", true, false, 1, 1},
                                           DisconnectCase{"LinkUp", true, true, 1, 1},
                                           DisconnectCase{"Twice", true, true, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KcpInThread, ErrorAndEndInOneWorkerTurnArriveAsOnDisconnectedThenOnError) {
    ASSERT_TRUE(Up());
    // The worker's data callback raises for the unregistered opcode: the client reports
    // error 6 and ends the link in the same call.
    server.SendFrame(server.Connections().front(), 9999, Norq::Demo::G2C_Notice());
    ASSERT_TRUE(RunUntil([&] { return Count("error:6") == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "disconnected", "error:6"}));
    EXPECT_NE(errorText.find("没有找到 Opcode ：9999 对应的消息实体"), std::string::npos) << errorText;
    EXPECT_TRUE(log.Sink().Contains("与服务器断开链接 : IP 127.0.0.1 , Post "));
}

// A subscriber that connects anew on the end notice owns what follows: the error of the
// replaced attempt, delivered after the end, is dropped (and logged).
TEST_F(KcpInThread, ReconnectFromTheEndNoticeIsNotFailedByTheErrorThatFollows) {
    ASSERT_TRUE(Up());
    auto again = std::make_shared<bool>(true);
    transport->SetOnDisconnected(transport->OnDisconnected() + System::Action<>([this, again] {
                                     if (std::exchange(*again, false)) Connect();
                                 }));
    server.SendFrame(server.Connections().front(), 9999, Norq::Demo::G2C_Notice());
    ASSERT_TRUE(RunUntil([&] { return Count("connect") == 2; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "disconnected", "connect"}));
    EXPECT_TRUE(log.Sink().Contains("Dropped error 6 of a replaced connection"));
    EXPECT_TRUE(transport->IsLinkUp());
}

// An error that leaves the link up (a frame the link refuses): a reconnect from its
// notice gets a new link instead of the client's "already connected" warning.
TEST_F(KcpInThread, ReconnectFromTheErrorNoticeOfALiveLinkGetsANewAttempt) {
    ASSERT_TRUE(Up());
    auto again = std::make_shared<bool>(true);
    transport->SetOnError(transport->OnError() + System::Action<int32_t, const std::string&>(
                                                     [this, again](int32_t, const std::string&) {
                                                         if (std::exchange(*again, false)) Connect();
                                                     }));
    transport->Send(std::vector<uint8_t>(transport->MaxFrameSize() + 1, 0x01));
    ASSERT_TRUE(RunUntil([&] { return Count("connect") == 2; }));
    Steps(20);
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "error:4", "connect"}));
    EXPECT_TRUE(transport->IsLinkUp());
    EXPECT_TRUE(RunUntil([&] { return server.Ended().size() == 1 && server.Connections().size() == 1; }));
}

struct DisposeCase {
    const char* name;
    bool linkUp;
};
void PrintTo(const DisposeCase& c, std::ostream* os) { *os << c.name; }

class KcpInThreadDispose : public KcpInThread, public ::testing::WithParamInterface<DisposeCase> {};

TEST_P(KcpInThreadDispose, ReturnsAfterTheWorkerEndedAndTheServerHeardOfIt) {
    std::vector<std::string> untagged;
    Norq::Game::NorqLog::GetOrCreateLogConfig("")->SetOnLogHandle(
        System::Action<std::string>([&](std::string line) { untagged.push_back(std::move(line)); }));
    Connect();
    if (GetParam().linkUp) {
        ASSERT_TRUE(RunUntil([&] { return Count("connect") == 1 && !server.Connections().empty(); }));
    } else {
        ASSERT_TRUE(RunUntil([&] { return transport->IsWorkerRunning(); }));
    }
    transport->Dispose();
    EXPECT_FALSE(transport->IsWorkerRunning());
    // Lines under the empty tag reach only its handle: the worker says goodbye before it
    // ends, so its line comes before the transport's.
    EXPECT_EQ(untagged, (std::vector<std::string>{"退出ThreadUpdate", "销毁Session"}));
    const size_t before = lines.size();
    EXPECT_TRUE(RunUntil([&] { return server.Ended().size() == 1; })) << "the disconnect message reached the server";
    // A later Tick delivers the end of the attempt, and nothing else.
    Steps(5);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
              (std::vector<std::string>{"disconnected"}));
    EXPECT_THROW(transport->CreateConnect("127.0.0.1", server.Port()), System::ObjectDisposedException);
}

INSTANTIATE_TEST_SUITE_P(Cases, KcpInThreadDispose,
                         ::testing::Values(DisposeCase{"LinkUp", true}, DisposeCase{"DuringTheHandshake", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KcpInThread, InjectedWorkerErrorGivesOnErrorAndOnDisconnectedAndLaterAttemptsFail) {
    auto faulty = std::make_shared<FaultyTransport>();
    Use(faulty);
    ASSERT_TRUE(Up());
    faulty->fail = true;
    ASSERT_TRUE(RunUntil([&] { return Count("error:6") == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"connect", "disconnected", "error:6"}));
    EXPECT_EQ(errorText, "injected");
    EXPECT_TRUE(RunUntil([&] { return !transport->IsWorkerRunning(); }));
    EXPECT_TRUE(log.Sink().Contains("主工程_Network"));
    EXPECT_TRUE(log.Sink().Contains("injected"));
    // Nothing waits for a worker that is gone.
    lines.clear();
    Connect();
    SendLogin("lost");
    Step();
    EXPECT_EQ(lines, (std::vector<std::string>{"disconnected", "error:6"}));
}

TEST_F(KcpInThread, WorkerThatFailsBeforeItsFirstAttemptFailsThatAttemptOnce) {
    Use(std::make_shared<NoClientTransport>());
    Connect();
    ASSERT_TRUE(RunUntil([&] { return !transport->IsWorkerRunning() && !lines.empty(); }));
    Steps(5);
    EXPECT_EQ(lines, (std::vector<std::string>{"disconnected", "error:6"}));
    EXPECT_EQ(errorText, "no client");
    EXPECT_FALSE(log.Sink().Contains("Dropped error"));
    EXPECT_TRUE(log.Sink().Contains("no client"));
}

TEST_F(KcpInThread, HandlerThatLeftIsNotCalledByANoticeQueuedBeforeIt) {
    ASSERT_TRUE(Up());
    int calls = 0;
    System::Action<> leaving([&] { ++calls; });
    transport->SetOnDisconnected(transport->OnDisconnected() + leaving);
    transport->Disconnect();
    // The worker queues the end with `leaving` among its subscribers; no Tick yet.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (transport->IsLinkUp() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(transport->IsLinkUp());
    transport->SetOnDisconnected(transport->OnDisconnected() - leaving);
    ASSERT_TRUE(RunUntil([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(calls, 0);
}

// The subscriber drops the last reference to the transport from inside Tick: the
// transport outlives the Tick, then its destructor ends the worker.
TEST_F(KcpInThread, SubscriberMayDropTheTransportFromAnyNotice) {
    for (const std::string notice : {"connect", "response", "error", "disconnected"}) {
        SCOPED_TRACE(notice);
        lines.clear();
        Use(std::make_shared<KcpNetworkServerInThread>());
        std::shared_ptr<KcpNetworkServerInThread> held = transport;
        transport = nullptr;
        std::weak_ptr<KcpNetworkServerInThread> watch = held;
        auto drop = [&held] { held.reset(); };
        if (notice == "connect") held->SetOnConnect(held->OnConnect() + System::Action<>(drop));
        if (notice == "disconnected") held->SetOnDisconnected(held->OnDisconnected() + System::Action<>(drop));
        if (notice == "error") {
            held->SetOnError(held->OnError() +
                             System::Action<int32_t, const std::string&>([&](int32_t, const std::string&) { drop(); }));
        }
        if (notice == "response") {
            held->SetOnResponse(held->OnResponse() + Main::Network::Base::INetworkProtocol::ResponseHandler(
                                                         [&](const auto&, const MessageInfo&) { drop(); }));
        }
        send = receive = DefaultStream();
        held->CreateConnect("127.0.0.1", server.Port());
        auto until = [&](auto done) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done() && std::chrono::steady_clock::now() < end) {
                server.Tick();
                if (held) held->Tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        if (notice != "connect") {
            ASSERT_TRUE(until([&] { return Count("connect") == 1 && !server.Connections().empty(); }));
            if (notice == "response") server.Push(server.Connections().front(), Norq::Demo::G2C_Notice());
            if (notice == "error") server.SendFrame(server.Connections().front(), 9999, Norq::Demo::G2C_Notice());
            if (notice == "disconnected") server.Close(server.Connections().front());
        }
        ASSERT_TRUE(until([&] { return !held; }));
        EXPECT_TRUE(watch.expired());
        EXPECT_TRUE(until([&] { return server.Connections().empty(); })) << "its link went with it";
    }
    Use(std::make_shared<KcpNetworkServerInThread>());  // for TearDown
}

TEST_F(KcpInThread, LargestFrameFollowsTheReceiveWindowOfTheAttempt) {
    EXPECT_EQ(transport->MaxFrameSize(), 298449u);
    transport->ReceiveWindowSize = 128;
    EXPECT_EQ(transport->MaxFrameSize(), 127u * 1175u - 1u);
    Connect();
    transport->ReceiveWindowSize = 4096;  // affects the next attempt only
    EXPECT_EQ(transport->MaxFrameSize(), 127u * 1175u - 1u);
    EXPECT_EQ(transport->Host(), "127.0.0.1");
    EXPECT_EQ(transport->Port(), server.Port());
}

}  // namespace
