// Calls matched by call id, over a scripted transport.
#include <gtest/gtest.h>

#include "network/base/opcode_type_map.h"
#include "platform/log/engine_log.h"
#include "session_fixture.h"
#include "toolbox/log/norq_log.h"

namespace {

using namespace Norq::Tests;
using Main::Network::NetSession;
using Main::Network::OpcodeTypeMap;
namespace Op = Hotfix::Opcodes;

class NetSessionCalls : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        protocol = std::make_shared<FakeProtocol>();
        session = std::make_shared<NetSession>(protocol);
        RegisterMessages(*session);
        trace.Follow(*session);
        trace.Watch("connect", session->Connect("127.0.0.1", 4000));
        protocol->Up();
        trace.lines.clear();
    }
    void TearDown() override { session->Dispose(); }

    Norq::Platform::ScopedLogCapture log;
    std::shared_ptr<FakeProtocol> protocol;
    std::shared_ptr<NetSession> session;
    Trace trace;
};

TEST_F(NetSessionCalls, IdsRunFromOneToZeroAndAWaitingIdIsRefused) {
    trace.Watch("first", session->Call(Login()));
    EXPECT_EQ(protocol->SentRpcId(0), 1);
    for (int i = 2; i <= 65536; ++i) trace.Watch("call", session->Call(Login()));
    ASSERT_EQ(protocol->sent.size(), 65536u);
    EXPECT_EQ(protocol->SentRpcId(65534), 65535);
    EXPECT_EQ(protocol->SentRpcId(65535), 0);  // the 65,536th call
    EXPECT_EQ(session->PendingCount(), 65536u);

    // Id 1 is still waiting: refused at once, nothing sent, the first call untouched.
    auto again = Login();
    try {
        session->Call(again);
        ADD_FAILURE() << "a waiting id was issued twice";
    } catch (const System::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "An item with the same key has already been added. Key: 1");
    }
    EXPECT_EQ(again->rpcid(), 1);
    EXPECT_EQ(protocol->sent.size(), 65536u);
    protocol->Answer(1, 42);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"first:ok"}));
    auto response = std::static_pointer_cast<Hotfix::G2C_Login>(trace.calls.front().Result());
    EXPECT_EQ(response->userid(), 42);
}

TEST_F(NetSessionCalls, CallsCompleteInTheOrderOfTheirResponses) {
    trace.Watch("a", session->Call(Login("a")));
    trace.Watch("b", session->Call(Login("b")));
    trace.Watch("c", session->Call(Login("c")));
    protocol->Answer(2);
    protocol->Answer(3);
    protocol->Answer(1);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"b:ok", "c:ok", "a:ok"}));
    // A response for no waiting call (here: one answered already) is dropped.
    protocol->Answer(2);
    EXPECT_EQ(trace.lines.size(), 3u);
    EXPECT_EQ(session->PendingCount(), 0u);
}

TEST_F(NetSessionCalls, ResponseToAFailedCallIsDropped) {
    trace.Watch("a", session->Call(Login()));
    protocol->Error(1);
    protocol->End();
    trace.Watch("connect", session->Connect("127.0.0.1", 4000));
    protocol->Up();
    protocol->Answer(1);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a:10053", "error", "disconnect", "connect:ok", "connect"}));
}

// Continuations run while the calls are being failed: a new call made there belongs to
// what comes next and does not disturb the failing.
TEST_F(NetSessionCalls, ContinuationCallsWhileCallsAreBeingFailed) {
    trace.Watch("a", session->Call(Login()), [this] {
        // Idle now: fails at once, nothing waits.
        trace.Watch("late", session->Call(Login()));
        // Reconnected: waits for the new link.
        trace.Watch("connect", session->Connect("127.0.0.1", 4000));
        trace.Watch("next", session->Call(Login()));
    });
    trace.Watch("b", session->Call(Login()));
    trace.Watch("c", session->Call(Login()));
    protocol->Error(1);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a:10053", "late:10053", "b:10053", "c:10053", "error"}));
    EXPECT_EQ(session->PendingCount(), 1u);
    protocol->Up();
    protocol->Answer(protocol->SentRpcId(protocol->sent.size() - 1));
    EXPECT_EQ(trace.lines.back(), "next:ok");
    EXPECT_EQ(session->PendingCount(), 0u);
}

TEST_F(NetSessionCalls, UnregisteredOrWrongKindOfMessageIsRaisedAtOnce) {
    auto plain = std::make_shared<Hotfix::Plain>();
    for (auto send : {true, false}) {
        try {
            if (send) session->Send(plain);
            else session->Call(plain);
            ADD_FAILURE() << "unregistered class went out";
        } catch (const System::Exception& e) {
            EXPECT_EQ(e.Message(), "没有找到对应的Opcode , type : Hotfix.Plain , opcode : 0");
        }
    }
    // A registered one-way class is not a request.
    EXPECT_THROW(session->Call(std::make_shared<Hotfix::G2C_Notice>()), System::InvalidCastException);
    EXPECT_TRUE(protocol->sent.empty());
    EXPECT_EQ(session->PendingCount(), 0u);
}

TEST_F(NetSessionCalls, ReceivedRequestIsTreatedAsAResponseAndLogged) {
    protocol->Deliver(Op::C2G_Login, Hotfix::C2G_Login());
    EXPECT_TRUE(log.Sink().Contains("主工程"));
    EXPECT_TRUE(log.Sink().Contains("InvalidCastException"));
    EXPECT_TRUE(session->IsConnect());
}

TEST_F(NetSessionCalls, DisposeFailsTheWaitingCallsAndEmptiesTheTables) {
    for (const char* name : {"a", "b", "c"}) trace.Watch(name, session->Call(Login()));
    session->Dispose();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a:10053", "b:10053", "c:10053", "disconnect"}));
    EXPECT_EQ(session->PendingCount(), 0u);
    EXPECT_TRUE(session->Tables().TypeOpcodes().empty());
    EXPECT_TRUE(session->Tables().MessageHandles().empty());
}

}  // namespace
