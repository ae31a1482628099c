#pragma once
// The liveness table of the KCP transports: a session over the transport, through a
// UDP relay on 127.0.0.1, against the demo game server that holds its answers, all on
// one virtual clock (read by the worker too, hence atomic). Every way the server can go
// away ends every waiting call with 10053 within the link's time-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>

#include "demo/server/demo_game_server.h"
#include "network/base/opcode_type_map.h"
#include "network/net_session.h"
#include "network/transport/network_thread.h"
#include "platform/log/engine_log.h"
#include "session_fixture.h"
#include "support/udp_relay.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Tests {

enum class KcpCut { ServerStops, PortRefuses, PathSilent };

struct KcpLivenessCase {
    const char* name;
    KcpCut cut;
    const char* connect;  // the connect's outcome
};
inline void PrintTo(const KcpLivenessCase& c, std::ostream* os) { *os << c.name; }

inline const auto kKcpLivenessCases = ::testing::Values(
    // Stopped without a word to the clients: as silent as the path.
    KcpLivenessCase{"ServerStops", KcpCut::ServerStops, "ok"},
    KcpLivenessCase{"PortRefuses", KcpCut::PortRefuses, "10050"},
    KcpLivenessCase{"PathSilent", KcpCut::PathSilent, "ok"});

// A worker-thread transport that counts its worker's turns, so the clock moves on only
// once the worker has seen the last step.
template <class Transport>
class CountedTurns : public Transport {
public:
    using Transport::Transport;
    ~CountedTurns() override { this->EndWorker(); }
    std::atomic<uint64_t> turns{0};

protected:
    void TickClient() override {
        Transport::TickClient();
        turns.fetch_add(1, std::memory_order_release);
    }
};

template <class Transport>
struct KcpLivenessRig {
    static constexpr bool kThreaded = std::is_base_of_v<Main::Network::ANetworkThread, Transport>;
    using Driven = std::conditional_t<kThreaded, CountedTurns<Transport>, Transport>;

    Platform::ScopedLogCapture log;
    std::atomic<uint64_t> now{1};
    Demo::DemoGameServer server{[this] { return now.load(); }};
    std::unique_ptr<UdpRelay> relay;
    std::shared_ptr<Driven> transport;
    std::shared_ptr<Main::Network::NetSession> session;
    Trace trace;

    KcpLivenessRig() {
        Main::Network::OpcodeTypeMap::ResetForTests();
        Game::NorqLog::Reset();
        server.Start(0);
        server.HoldResponses(true);
        relay = std::make_unique<UdpRelay>(server.Port());
        transport = std::make_shared<Driven>([this] { return now.load(); });
        session = std::make_shared<Main::Network::NetSession>(transport);
        RegisterMessages(*session);
        trace.Follow(*session);
    }
    ~KcpLivenessRig() {
        session->Dispose();
        server.HoldResponses(false);
        Main::Network::OpcodeTypeMap::ResetForTests();
    }
    // 10 ms of virtual time per step; false when `done` still fails after `limitMs`.
    template <class F>
    bool RunFor(uint64_t limitMs, F&& done) {
        for (uint64_t waited = 0; !done(); waited += 10) {
            if (waited >= limitMs) return false;
            now += 10;
            relay->Pump();
            server.Tick();
            session->Tick();
            relay->Pump();
            if constexpr (kThreaded) {
                if (!AwaitWorkerTurn()) return false;
            } else {
                std::this_thread::yield();
            }
        }
        return true;
    }
    // A whole worker turn begun after the last step (the one under way may have read
    // the clock before it moved); then its packets have gone out to the relay.
    bool AwaitWorkerTurn() {
        if (!transport->IsWorkerRunning()) return true;
        const uint64_t seen = transport->turns.load(std::memory_order_acquire);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (transport->turns.load(std::memory_order_acquire) < seen + 2) {
            if (std::chrono::steady_clock::now() > end || !transport->IsWorkerRunning()) return false;
            std::this_thread::yield();
        }
        return true;
    }

    void Run(const KcpLivenessCase& c, uint64_t timeoutMs) {
        const bool connectFirst = c.cut != KcpCut::PortRefuses;
        trace.Watch("connect", session->Connect("127.0.0.1", connectFirst ? relay->Port() : UdpRelay::RefusingPort()));
        if (connectFirst) {
            ASSERT_TRUE(RunFor(20000, [&] { return trace.connects.back().IsCompleted(); }));
            ASSERT_EQ(OutcomeOf(trace.connects.back()), "ok");
        }
        for (int i = 0; i < 100; ++i) trace.calls.push_back(session->Call(Login("call " + std::to_string(i))));
        if (connectFirst) {
            ASSERT_TRUE(RunFor(20000, [&] { return server.HeldCount() == 100; }));
            EXPECT_EQ(session->PendingCount(), 100u);
        }
        const uint64_t cutAt = now;
        if (c.cut == KcpCut::ServerStops) server.Stop();
        if (c.cut == KcpCut::PathSilent) relay->SetSilent(true);
        const auto allFailed = [&] {
            return std::all_of(trace.calls.begin(), trace.calls.end(),
                               [](const Main::Network::ResponseTask& t) { return t.IsCompleted(); });
        };
        // A worker's notice comes at the Tick after its turn.
        ASSERT_TRUE(RunFor(timeoutMs + 5000, allFailed)) << session->PendingCount() << " calls still wait";
        EXPECT_LE(now - cutAt, timeoutMs + (kThreaded ? 40 : 20));
        for (const auto& call : trace.calls) EXPECT_EQ(OutcomeOf(call), "10053");
        EXPECT_EQ(OutcomeOf(trace.connects.back()), c.connect);
        EXPECT_EQ(session->PendingCount(), 0u);
        EXPECT_FALSE(session->IsConnect());
        EXPECT_TRUE(session->IsNetworkError());
        // A worker's turn hands its end over before its error.
        std::vector<std::string> expected = kThreaded ? std::vector<std::string>{"disconnect", "error"}
                                                      : std::vector<std::string>{"error", "disconnect"};
        if (connectFirst) expected.insert(expected.begin(), "connect");
        std::vector<std::string> events;
        for (const auto& line : trace.lines) {
            if (line == "connect" || line == "error" || line == "disconnect") events.push_back(line);
        }
        EXPECT_EQ(events, expected);
    }
};

}  // namespace Norq::Tests
