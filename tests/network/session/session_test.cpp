// The session over a scripted transport: connection state, the order of failures and
// events, transports changed under a live link, and callers that act inside a notice.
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

// The fake transport gives no notice until the test calls Up, Error, End or Deliver on it, so the
// test picks their order. trace records task outcomes such as a:10053 next to the session's
// connect, error and disconnect events, which lets one list show how the two interleave.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        Norq::Game::NorqLog::Reset();
        Hotfix::NoticeHandler::Texts().clear();
        protocol = std::make_shared<FakeProtocol>();
        session = std::make_shared<NetSession>(protocol);
        RegisterMessages(*session);
        // The trace follows the session before a test adds subscribers of its own, so its lines
        // are written even when a later subscriber raises.
        trace.Follow(*session);
    }
    // Dereferences session, so a test that releases it has to put another in its place. Tests that
    // already disposed it get a further Dispose, which changes nothing.
    void TearDown() override { session->Dispose(); }

    // Connected, with the connect's outcome traced.
    void Connected() {
        trace.Watch("connect", session->Connect("127.0.0.1", 4000));
        // Leaves connect:ok and then connect in the trace: the task completes before the event
        // goes out.
        protocol->Up();
    }

    Norq::Platform::ScopedLogCapture log;
    std::shared_ptr<FakeProtocol> protocol;
    std::shared_ptr<NetSession> session;
    Trace trace;
};

// ---- Order of failures and events ---------------------------------------------------

enum class Notice { Up, Error, End };

struct OrderCase {
    const char* name;
    std::vector<Notice> notices;  // after Connect and two calls
    std::vector<std::string> expected;
    bool networkError;
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class SessionEventOrder : public SessionTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SessionEventOrder, FailsCallsThenConnectThenRaisesEvents) {
    const OrderCase& c = GetParam();
    trace.Watch("connect", session->Connect("127.0.0.1", 4000));
    // Calls are accepted while the handshake is still open, so they can be waiting when the
    // attempt fails.
    trace.Watch("a", session->Call(Login("a")));
    trace.Watch("b", session->Call(Login("b")));
    for (Notice n : c.notices) {
        switch (n) {
            case Notice::Up: protocol->Up(); break;
            case Notice::Error: protocol->Error(1); break;
            case Notice::End: protocol->End(); break;
        }
    }
    // One list checks order and count together: a later notice must not fail a task again, since a
    // repeated line would break the match.
    EXPECT_EQ(trace.lines, c.expected);
    EXPECT_FALSE(session->IsConnect());
    EXPECT_EQ(session->IsNetworkError(), c.networkError);
    EXPECT_EQ(session->PendingCount(), 0u);
}

// Take LinkErrorThenEnd: Up completes the connect and raises connect, Error fails a and b with
// 10053 and raises error, and End finds nothing left to fail and raises disconnect. In the
// handshake cases whichever notice comes first fails the calls and then the connect, with 10050.
INSTANTIATE_TEST_SUITE_P(
    Notices, SessionEventOrder,
    ::testing::Values(
        // The KCP transports report a link error, then the end.
        OrderCase{"HandshakeErrorThenEnd",
                  {Notice::Error, Notice::End},
                  {"a:10053", "b:10053", "connect:10050", "error", "disconnect"},
                  true},
        // The worker transport delivers the end first.
        OrderCase{"HandshakeEndThenError",
                  {Notice::End, Notice::Error},
                  {"a:10053", "b:10053", "connect:10050", "disconnect", "error"},
                  true},
        OrderCase{"LinkErrorThenEnd",
                  {Notice::Up, Notice::Error, Notice::End},
                  {"connect:ok", "connect", "a:10053", "b:10053", "error", "disconnect"},
                  true},
        OrderCase{"LinkEndedByServer",
                  {Notice::Up, Notice::End},
                  {"connect:ok", "connect", "a:10053", "b:10053", "disconnect"},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ErrorStateIsSetBeforeTheFirstContinuationRuns) {
    Connected();
    // Both start at the opposite of what is expected, so a continuation that does not run fails
    // the test too.
    bool connectSeen = true, errorSeen = false;
    trace.Watch("a", session->Call(Login()), [&] {
        connectSeen = session->IsConnect();
        errorSeen = session->IsNetworkError();
    });
    // Code 3 is logged under the name InvalidReceive. A continuation that asks for the state, for
    // instance to decide on a reconnect, has to see the link as already down.
    protocol->Error(3);
    EXPECT_FALSE(connectSeen);
    EXPECT_TRUE(errorSeen);
    EXPECT_TRUE(log.Sink().Contains("网络错误 ,  ErrorCode : InvalidReceive , Message : broken"));
    protocol->End();
}

// Continuations and subscribers that raise inside a notice are logged under "主工程":
// the remaining calls still fail, the events still go out, and nothing reaches the
// transport (a KCP link would end with error 6).
enum class Raiser { ConnectContinuation, CallContinuation, EventSubscriber };

struct RaisingCase {
    const char* name;
    Raiser raiser;
    std::vector<Notice> notices;  // after Connect and two calls
    std::vector<std::string> expected;
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const RaisingCase& c, std::ostream* os) { *os << c.name; }

class SessionRaisingCallback : public SessionTest, public ::testing::WithParamInterface<RaisingCase> {};

TEST_P(SessionRaisingCallback, IsLoggedAndTheNoticeGoesOn) {
    const RaisingCase& c = GetParam();
    // Typed as std::function and not auto because the conditional expressions below pair it with
    // nullptr, which needs a common type.
    const std::function<void()> raise = [] { throw std::runtime_error("callback broke on purpose"); };
    trace.Watch("connect", session->Connect("127.0.0.1", 4000),
                c.raiser == Raiser::ConnectContinuation ? raise : nullptr);
    trace.Watch("a", session->Call(Login()), c.raiser == Raiser::CallContinuation ? raise : nullptr);
    trace.Watch("b", session->Call(Login()));
    if (c.raiser == Raiser::EventSubscriber) {
        // Added to the present subscribers, not set in their place, so the trace still hears the
        // events. It comes after the trace's own subscriber, whose line is written before the
        // raise.
        session->SetOnConnectEvent(session->OnConnectEvent() + System::Action<>(raise));
        session->SetOnConnectErrorEvent(session->OnConnectErrorEvent() + System::Action<>(raise));
        session->SetOnDisconnectEvent(session->OnDisconnectEvent() + System::Action<>(raise));
    }
    for (Notice n : c.notices) {
        switch (n) {
            case Notice::Up: EXPECT_NO_THROW(protocol->Up()); break;
            case Notice::Error: EXPECT_NO_THROW(protocol->Error(1)); break;
            case Notice::End: EXPECT_NO_THROW(protocol->End()); break;
        }
    }
    EXPECT_EQ(trace.lines, c.expected);
    size_t logged = 0;
    for (const auto& line : log.Sink().Lines()) {
        logged += line.channel == Norq::Platform::LogChannel::Error && line.text.find("主工程") != std::string::npos &&
                  line.text.find("callback broke on purpose") != std::string::npos;
    }
    // A raising subscriber sits on each event, so Up, Error and End log three lines; a task
    // continuation runs once and logs one, however many notices come.
    EXPECT_EQ(logged, c.raiser == Raiser::EventSubscriber ? c.notices.size() : 1u);
}

// Where the raising continuation belongs to a, the b:10053 after it shows that the remaining call
// still fails. Where it belongs to the connect, the event after it shows that subscribers are
// still told.
INSTANTIATE_TEST_SUITE_P(
    Notices, SessionRaisingCallback,
    ::testing::Values(
        RaisingCase{"ConnectContinuationOnLinkUp", Raiser::ConnectContinuation, {Notice::Up}, {"connect:ok", "connect"}},
        RaisingCase{"ConnectContinuationOnError",
                    Raiser::ConnectContinuation,
                    {Notice::Error, Notice::End},
                    {"a:10053", "b:10053", "connect:10050", "error", "disconnect"}},
        RaisingCase{"CallContinuationOnEnd",
                    Raiser::CallContinuation,
                    {Notice::Up, Notice::End},
                    {"connect:ok", "connect", "a:10053", "b:10053", "disconnect"}},
        RaisingCase{"CallContinuationOnError",
                    Raiser::CallContinuation,
                    {Notice::Up, Notice::Error, Notice::End},
                    {"connect:ok", "connect", "a:10053", "b:10053", "error", "disconnect"}},
        RaisingCase{"EventSubscribers",
                    Raiser::EventSubscriber,
                    {Notice::Up, Notice::Error, Notice::End},
                    {"connect:ok", "connect", "a:10053", "b:10053", "error", "disconnect"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Connect ------------------------------------------------------------------------

TEST_F(SessionTest, SecondConnectWhileConnectingWaitsForTheSameAttempt) {
    trace.Watch("first", session->Connect("127.0.0.1", 4000));
    trace.Watch("second", session->Connect("127.0.0.1", 4000));
    // A different address still joins the running attempt: its own arguments are not used, and
    // success means a link to the first address.
    trace.Watch("third", session->Connect("10.0.0.1", 9));
    EXPECT_EQ(protocol->connects.size(), 1u);
    EXPECT_TRUE(trace.lines.empty());
    protocol->Up();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"first:ok", "second:ok", "third:ok", "connect"}));
    // Connected: complete at once, no new attempt.
    EXPECT_TRUE(session->Connect("127.0.0.1", 4000).IsCompleted());
    EXPECT_EQ(protocol->connects.size(), 1u);
}

TEST_F(SessionTest, SecondConnectSharesAFailedOutcome) {
    trace.Watch("first", session->Connect("127.0.0.1", 4000));
    trace.Watch("second", session->Connect("127.0.0.1", 4000));
    protocol->Error(0);
    protocol->End();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"first:10050", "second:10050", "error", "disconnect"}));
    // A new attempt clears the error flag.
    trace.Watch("again", session->Connect("127.0.0.1", 4000));
    EXPECT_FALSE(session->IsNetworkError());
    EXPECT_EQ(protocol->connects.size(), 2u);
    protocol->Up();
}

// A transport that raises inside CreateConnect: the error reaches the caller, a caller
// that joined the attempt meanwhile gets the same error, and the session is idle again.
TEST_F(SessionTest, CreateConnectThatRaisesLeavesNoAttemptBehind) {
    // The hook runs inside the transport's CreateConnect, so the nested Connect finds an attempt
    // already open and joins it. That is how a second caller can be waiting when the raise comes.
    protocol->onCreateConnect = [this] {
        trace.Watch("joined", session->Connect("127.0.0.1", 4000));
        throw System::SocketException(10049);
    };
    try {
        (void)session->Connect("127.0.0.1", 4000);
        ADD_FAILURE() << "the transport's error was swallowed";
    } catch (const System::SocketException& e) {
        EXPECT_EQ(e.ErrorCode(), 10049);
    }
    // The raised code 10049 is passed on to the joined caller unchanged, in place of the 10050 of
    // a failed handshake.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"joined:10049"}));
    EXPECT_FALSE(session->IsConnect());
    // The next Connect starts a new attempt instead of waiting on the one that never ran.
    protocol->onCreateConnect = nullptr;
    trace.Watch("again", session->Connect("127.0.0.1", 4000));
    // One connect for the attempt that raised and one for this; the joined caller started none on
    // the transport.
    EXPECT_EQ(protocol->connects.size(), 2u);
    protocol->Up();
    EXPECT_EQ(trace.lines.back(), "connect");
    EXPECT_TRUE(session->IsConnect());
}

// An attempt that ends with neither link-up nor error still fails its task.
TEST_F(SessionTest, AttemptEndedDuringTheHandshakeFailsItsConnect) {
    // Both passes use the same session, so the first must leave it idle. The task has to fail even
    // when the transport reports no end, or its caller would wait forever.
    for (bool reportsEnd : {true, false}) {
        SCOPED_TRACE(reportsEnd ? "transport reports the end" : "transport stays silent");
        protocol->reportsEnd = reportsEnd;
        trace.lines.clear();
        trace.Watch("connect", session->Connect("127.0.0.1", 4000));
        session->Disconnect();
        std::vector<std::string> expected{"connect:10050"};
        // Disconnect leaves the event to the transport's own report, so a silent transport gives
        // none. A change of transport differs here: it raises disconnect even for a silent one.
        if (reportsEnd) expected.push_back("disconnect");
        EXPECT_EQ(trace.lines, expected);
        EXPECT_FALSE(session->IsConnect());
        EXPECT_FALSE(session->IsNetworkError());
        protocol->attemptOpen = false;
    }
}

TEST_F(SessionTest, ConnectContinuationThatDisconnectsSilencesTheStaleConnectEvent) {
    // The continuation runs inside the link-up notice. By the time it returns the link is gone, so
    // raising connect afterwards would announce a link that no longer exists.
    trace.Watch("connect", session->Connect("127.0.0.1", 4000), [&] { session->Disconnect(); });
    protocol->Up();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "disconnect"}));
    EXPECT_FALSE(session->IsConnect());
}

// ---- Frames -------------------------------------------------------------------------

TEST_F(SessionTest, IdleSessionSendsNothing) {
    // Send without a link is dropped without an error, as it has no task to report through.
    session->Send(Login());
    trace.Watch("call", session->Call(Login()));
    EXPECT_TRUE(protocol->sent.empty());
    // Fails at once: no notice would ever come for it.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"call:10053"}));
    EXPECT_EQ(session->PendingCount(), 0u);
}

TEST_F(SessionTest, FrameTheTransportRefusesDrawsNoMask) {
    Connected();
    protocol->maxFrame = 40;
    auto big = Login(std::string(64, 'x'));
    EXPECT_THROW(session->Send(big), System::ArgumentException);
    EXPECT_THROW(session->Call(big), System::ArgumentException);
    EXPECT_EQ(session->PendingCount(), 0u);  // no call waits for a frame never sent
    session->Send(Login("small"));
    ASSERT_EQ(protocol->sentOpcodes.size(), 1u);
    // Opcodes are masked with a random stream that both ends advance as frames go out. A mask
    // drawn for a refused frame would put the client ahead, and the server would read a wrong
    // opcode here.
    EXPECT_EQ(protocol->sentOpcodes[0], Op::C2G_Login);  // the server's stream still agrees
}

TEST_F(SessionTest, ResetSeedRestartsBothStreamsWithTheSignWidenedSeed) {
    Connected();
    // Of these two, -1 is the seed that tells the widenings apart: with its sign it becomes
    // 0xFFFFFFFFFFFFFFFF, without it 0x00000000FFFFFFFF. For 77 both give 77.
    for (int32_t seed : {77, -1}) {
        session->ResetSeed(seed);
        protocol->serverSend = Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(seed)));
        protocol->serverReceive = protocol->serverSend;
        session->Send(Login());
        EXPECT_EQ(protocol->sentOpcodes.back(), Op::C2G_Login) << seed;
        Hotfix::G2C_Notice notice;
        notice.set_text(std::to_string(seed));
        // The Send above checks the client's outgoing stream; this message checks the incoming
        // one, since a wrong mask would keep it from reaching its handler.
        protocol->Deliver(Op::G2C_Notice, notice);
        EXPECT_EQ(Hotfix::NoticeHandler::Texts().back(), std::to_string(seed));
    }
}

TEST_F(SessionTest, RaisingHandlerIsLoggedAndTheNextMessageArrives) {
    Connected();
    Hotfix::G2C_Notice broken, next;
    // This text makes the test handler raise instead of recording it, which is why the list below
    // holds nothing but the second text.
    broken.set_text("raise");
    next.set_text("after");
    protocol->Deliver(Op::G2C_Notice, broken);
    protocol->Deliver(Op::G2C_Notice, next);
    EXPECT_EQ(Hotfix::NoticeHandler::Texts(), (std::vector<std::string>{"after"}));
    bool logged = false;
    for (const auto& line : log.Sink().Lines()) {
        logged |= line.channel == Norq::Platform::LogChannel::Error && line.text.find("主工程") != std::string::npos &&
                  line.text.find("handler broke on purpose") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_TRUE(session->IsConnect());
}

TEST_F(SessionTest, MessageWithoutHandlerIsWarnedAbout) {
    Connected();
    // Registers the class under its opcode but no handler for it, so the message is recognised and
    // then has nowhere to go. The map is static; the next SetUp clears it.
    OpcodeTypeMap::TryAdd(std::make_unique<Main::Network::MessageInfo>(Op::S2C_Weather,
                                                                       System::TypeOf<Hotfix::S2C_Weather>()));
    protocol->Deliver(Op::S2C_Weather, Hotfix::S2C_Weather());
    EXPECT_TRUE(
        log.Sink().Contains("没有找到消息对应的Handle , Opcode : 5001 , MessageType : Hotfix.S2C_Weather"));
}

// ---- Changing the transport, disconnecting, disposing -----------------------------------

TEST_F(SessionTest, ChangeOfTransportOnALiveLinkFailsCallsOnceAndAttachesTheNewOne) {
    Connected();
    trace.Watch("a", session->Call(Login()));
    auto fresh = std::make_shared<FakeProtocol>();
    session->ChangeNetworkProtocol(fresh);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "a:10053", "disconnect"}));
    EXPECT_EQ(protocol->disposes, 1);
    EXPECT_FALSE(session->IsConnect());
    EXPECT_EQ(session->Protocol(), fresh);
    // The new transport carries the session.
    trace.lines.clear();
    trace.Watch("connect", session->Connect("127.0.0.1", 4000));
    fresh->Up();
    trace.Watch("b", session->Call(Login()));
    fresh->Answer(fresh->SentRpcId(0));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "b:ok"}));
}

TEST_F(SessionTest, ChangeOfTransportEndsTheAttemptOfATransportThatReportsNothing) {
    // With a transport that reports no end, the session itself has to fail the call and the
    // connect and raise the event, or the callers would wait on a transport that is gone.
    protocol->reportsEnd = false;
    trace.Watch("connect", session->Connect("127.0.0.1", 4000));
    trace.Watch("a", session->Call(Login()));
    session->ChangeNetworkProtocol(std::make_shared<FakeProtocol>());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a:10053", "connect:10050", "disconnect"}));
}

// A subscriber that reconnects on the end notice stays connected: by Disconnect
// (false) or by a change of transport (true).
class SessionReconnect : public SessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SessionReconnect, FromTheDisconnectEventIsNotUndone) {
    Connected();
    auto live = protocol;
    auto fresh = std::make_shared<FakeProtocol>();
    // Shared with the lambda because the subscriber outlives this test body: Dispose in TearDown
    // raises disconnect again, after the locals are gone. The flag limits it to one reconnect, so
    // that the final Dispose does not start another.
    auto again = std::make_shared<bool>(true);
    session->SetOnDisconnectEvent(session->OnDisconnectEvent() + System::Action<>([this, again] {
                                      if (!*again) return;
                                      *again = false;
                                      trace.Watch("reconnect", session->Connect("127.0.0.1", 4001));
                                  }));
    if (GetParam()) {
        session->ChangeNetworkProtocol(fresh);
        live = fresh;
    } else {
        session->Disconnect();
    }
    // Up has not been called for the new attempt, and the session already counts as connected.
    // Clearing the state after the event would undo this.
    EXPECT_TRUE(session->IsConnect());
    // Disconnect keeps its transport, which sees 4000 and then 4001; a new transport has seen the
    // second connect alone.
    ASSERT_EQ(live->connects.size(), GetParam() ? 1u : 2u);
    EXPECT_EQ(live->connects.back().second, 4001);
    live->Up();
    trace.Watch("call", session->Call(Login()));
    ASSERT_EQ(live->sentOpcodes.size(), 1u);
    // The streams were reset for the new attempt, not after it.
    EXPECT_EQ(live->sentOpcodes.back(), Op::C2G_Login);
    live->Answer(live->SentRpcId(0));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "disconnect", "reconnect:ok", "connect",
                                                     "call:ok"}));
}

INSTANTIATE_TEST_SUITE_P(By, SessionReconnect, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ChangeNetworkProtocol" : "Disconnect"; });

TEST_F(SessionTest, DisposeEndsTheLinkOnceAndIsFinal) {
    Connected();
    trace.Watch("a", session->Call(Login()));
    // The subscriber tries to connect while Dispose is running. Its task fails with
    // ObjectDisposedException, so the event cannot bring the session back, and the transport's
    // connects stay at 1.
    session->SetOnDisconnectEvent(session->OnDisconnectEvent() + System::Action<>([&] {
                                      trace.Watch("reconnect", session->Connect("127.0.0.1", 4000));
                                  }));
    session->Dispose();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "a:10053", "disconnect",
                                                     "reconnect:ObjectDisposedException"}));
    EXPECT_EQ(protocol->disposes, 1);
    EXPECT_EQ(protocol->connects.size(), 1u);
    EXPECT_EQ(session->PendingCount(), 0u);
    EXPECT_TRUE(session->Tables().TypeOpcodes().empty());
    EXPECT_TRUE(session->Tables().MessageHandles().empty());
    session->Tick();
    EXPECT_EQ(protocol->ticks, 0);
    session->Dispose();
    EXPECT_EQ(protocol->disposes, 1);
}

// A continuation that releases the last owner of the session inside a notice.
TEST_F(SessionTest, ContinuationMayReleaseTheSession) {
    Connected();
    std::weak_ptr<NetSession> weak = session;
    // The fixture's pointer is the last owner, so this release happens while the session is still
    // failing its calls. The session has to stay alive until the notice ends, or b and the event
    // would be lost.
    trace.Watch("a", session->Call(Login()), [&] { session.reset(); });
    trace.Watch("b", session->Call(Login()));
    protocol->End();
    // Expired right after End returns, so whatever kept the session alive lasted no longer than
    // the notice.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"connect:ok", "connect", "a:10053", "b:10053", "disconnect"}));
    session = std::make_shared<NetSession>(std::make_shared<FakeProtocol>());
}

// A handler raised from inside the transport's Tick releases the session's only owner.
TEST_F(SessionTest, HandlerInsideTheTransportsTickMayReleaseTheSession) {
    Connected();
    protocol->onTick = [&] { session.reset(); };
    // Taken before the tick because session is empty by the time Tick returns; the object has to
    // last until its own Tick is off the stack.
    NetSession* raw = session.get();
    raw->Tick();
    EXPECT_FALSE(session);
    protocol->onTick = nullptr;
    session = std::make_shared<NetSession>(std::make_shared<FakeProtocol>());
}

}  // namespace
