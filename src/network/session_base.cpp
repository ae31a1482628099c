/*
 * Runs connection attempts over a replaceable transport, settles the tasks waiting on them and
 * routes decoded messages. Requests go down to the transport through Connect, SendFrame, Tick and
 * Disconnect; results come back through the handlers that Subscribe adds to it. Those handlers can
 * run user code that connects, disconnects or disposes again, so methods set their state first and
 * afterwards compare ends_, generation_ or connectTask_ with a copy taken before calling out.
 * Where such code could release the session, a local shared_ptr named keep holds it until the
 * method returns.
 */
#include "network/session_base.h"

#include "network/frame/message_frame.h"
#include "network/kcp/kcp_link.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"

namespace Main::Network {

using Base::INetworkProtocol;
using Norq::Game::NorqLog;
using Norq::Game::TaskCompletionSource;
using Norq::Game::ValueTask;

namespace {

// The seed is widened with its sign: -1 becomes 0xFFFFFFFFFFFFFFFF. Both streams are built here,
// so equal seeds start them alike.
Norq::XRandom StreamOf(int32_t seed) { return Norq::XRandom(static_cast<uint64_t>(static_cast<int64_t>(seed))); }

std::exception_ptr DisposedError() {
    return std::make_exception_ptr(
        System::ObjectDisposedException("Cannot access a disposed object.\nObject name: 'SessionBase'."));
}

}  // namespace

SessionBase::SessionBase()
    : sendRandom_(StreamOf(MessageFrame::DefaultMaskSeed)), receiveRandom_(StreamOf(MessageFrame::DefaultMaskSeed)) {
    // Made once, so subscribing and unsubscribing always name the same entries.
    handlers_.response = INetworkProtocol::ResponseHandler::Bind(this, &SessionBase::DispatchResponse);
    handlers_.getOpcode = INetworkProtocol::GetOpcodeHandler::Bind(this, &SessionBase::DecodeOpcode);
    handlers_.connect = INetworkProtocol::ConnectHandler::Bind(this, &SessionBase::OnProtocolConnect);
    handlers_.error = INetworkProtocol::ErrorHandler::Bind(this, &SessionBase::HandleNetworkError);
    handlers_.disconnected = INetworkProtocol::DisconnectedHandler::Bind(this, &SessionBase::OnProtocolDisconnected);
}

SessionBase::SessionBase(std::shared_ptr<INetworkProtocol> protocol) : SessionBase() {
    // The delegated constructor has finished by now, so a throw here runs the destructor, which
    // finds protocol_ null and unsubscribes nothing.
    if (!protocol) throw System::ArgumentNullException("protocol");
    // During construction this virtual call resolves to the SessionBase version, not to an
    // override in a subclass.
    AttachProtocol(std::move(protocol));
}

SessionBase::~SessionBase() {
    // Dropped without Dispose: the transport must not call a session that is gone.
    if (protocol_) Unsubscribe(*protocol_, true);
}

void SessionBase::LogCallbackError(std::exception_ptr error) noexcept {
    // Logging can throw too. Since this method and Guarded are noexcept, an escaping exception
    // would terminate the process.
    try {
        NorqLog::Error("主工程", error);
    } catch (...) {
    }
}

void SessionBase::Subscribe(INetworkProtocol& p) {
    p.SetOnResponse(p.OnResponse() + handlers_.response);
    p.SetOnGetOpcode(p.OnGetOpcode() + handlers_.getOpcode);
    p.SetOnConnect(p.OnConnect() + handlers_.connect);
    p.SetOnError(p.OnError() + handlers_.error);
    p.SetOnDisconnected(p.OnDisconnected() + handlers_.disconnected);
}

// Passing false leaves the end notice attached, so that a transport being replaced can still
// report its end while it is disposed.
void SessionBase::Unsubscribe(INetworkProtocol& p, bool disconnected) {
    p.SetOnResponse(p.OnResponse() - handlers_.response);
    p.SetOnGetOpcode(p.OnGetOpcode() - handlers_.getOpcode);
    p.SetOnConnect(p.OnConnect() - handlers_.connect);
    p.SetOnError(p.OnError() - handlers_.error);
    if (disconnected) p.SetOnDisconnected(p.OnDisconnected() - handlers_.disconnected);
}

void SessionBase::AttachProtocol(std::shared_ptr<INetworkProtocol> protocol) {
    // The streams restart before the handlers are attached, so no opcode from the new transport is
    // unmasked at the old stream's position.
    ResetSeed(MessageFrame::DefaultMaskSeed);
    protocol_ = std::move(protocol);
    Subscribe(*protocol_);
}

void SessionBase::ChangeNetworkProtocol(std::shared_ptr<INetworkProtocol> protocol) {
    if (!protocol) throw System::ArgumentNullException("protocol");
    if (disposed_) std::rethrow_exception(DisposedError());
    // Without this return, the code below would dispose the very transport it had just attached.
    if (protocol == protocol_) return;
    auto keep = weak_from_this().lock();
    std::shared_ptr<INetworkProtocol> old = protocol_;
    // Responses, opcodes, connects and errors of the old transport are cut off first, so late
    // traffic cannot draw on the streams that the new one restarts.
    if (old) Unsubscribe(*old, false);
    AttachProtocol(std::move(protocol));
    isConnect_ = false;
    ++generation_;
    if (!old) return;
    // Both values are read before Dispose. If the old transport reports its end inside that call,
    // ends_ moves, say from 3 to 4, and the fallback below is skipped. Without the comparison the
    // end would be handled twice, and the second time could close an attempt a subscriber had just
    // opened.
    const uint64_t ends = ends_;
    const bool open = attemptOpen_;
    // Its end notice reaches OnProtocolDisconnected; a subscriber that connects there
    // connects on the new transport.
    old->Dispose();
    Unsubscribe(*old, true);
    // A transport that reports nothing when disposed still ends the attempt here.
    if (open && ends_ == ends) OnProtocolDisconnected();
}

Norq::Game::ValueTask<> SessionBase::Connect(std::string host, uint16_t port) {
    // Tested before protocol_, because Dispose also clears protocol_: a disposed session must give
    // a failed task, not a NullReferenceException.
    if (disposed_) {
        auto failed = std::make_shared<TaskCompletionSource<>>();
        failed->SetException(DisposedError());
        return failed->Task();
    }
    if (!protocol_) throw System::NullReferenceException();
    // isConnect_ covers connecting as well as connected; an uncompleted connectTask_ tells the
    // first from the second.
    if (isConnect_) {
        if (connectTask_ && !connectTask_->IsCompleted()) {
            // A promise has one waiting party: each caller waits on its own.
            auto waiter = std::make_shared<TaskCompletionSource<>>();
            connectWaiters_.push_back(waiter);
            return waiter->Task();
        }
        return ValueTask<>::CompletedTask();
    }
    auto keep = weak_from_this().lock();
    if (endOutstanding_) {
        // The last attempt's end was asked for and has not come yet (a threaded
        // transport reports it at a later Tick): it ends now, so its calls fail before
        // the new attempt starts, and the transport drops the late end as one of a
        // replaced attempt. A subscriber may connect meanwhile.
        OnProtocolDisconnected();
        // Starts over instead of falling through, because subscribers have just run and may have
        // disposed the session or connected already. OnProtocolDisconnected cleared
        // endOutstanding_ before they ran, so the repeat passes this branch unless one of them set
        // it again.
        return Connect(std::move(host), port);
    }
    // Everything from here to the counter is set before CreateConnect, since the transport may
    // report success or failure inside that call and the handlers rely on this state.
    connectTask_ = std::make_shared<TaskCompletionSource<>>();
    connectWaiters_.clear();
    isNetworkError_ = false;
    ResetSeed(MessageFrame::DefaultMaskSeed);
    isConnect_ = true;
    attemptOpen_ = true;
    ++generation_;
    // The local copy identifies this attempt later, even if a nested Connect has put another
    // promise in connectTask_.
    auto task = connectTask_;
    std::shared_ptr<INetworkProtocol> p = protocol_;
    try {
        p->CreateConnect(host, port);
    } catch (...) {
        // No promise is left waiting on an attempt that never started.
        const auto error = std::current_exception();
        // Cleans up just when this attempt is still current and unsettled; a notice inside
        // CreateConnect may have answered it or led to a newer one. The caller gets the exception
        // itself, while earlier waiters get it through their tasks.
        if (connectTask_ == task && !task->IsCompleted()) {
            isConnect_ = false;
            attemptOpen_ = false;
            ++generation_;
            PendingConnect connect = TakePendingConnect();
            for (auto& w : connect.waiters) Guarded([&] { w->TrySetException(error); });
            task->TrySetException(error);
        }
        throw;
    }
    return task->Task();
}

// Moves the waiters out before anyone completes them: a continuation may call Connect, which
// changes connectWaiters_ and would upset a loop over it. connectTask_ stays, so Connect and
// Disconnect can still ask whether it has completed.
SessionBase::PendingConnect SessionBase::TakePendingConnect() {
    PendingConnect connect;
    if (connectTask_ && !connectTask_->IsCompleted()) {
        connect.task = connectTask_;
        connect.waiters = std::move(connectWaiters_);
    }
    connectWaiters_.clear();
    return connect;
}

void SessionBase::FailConnect(PendingConnect connect) {
    if (!connect.task) return;
    const auto error = std::make_exception_ptr(System::SocketException(ConnectFailed));
    // Each completion is guarded separately, so one continuation that throws does not leave the
    // remaining waiters without an outcome.
    Guarded([&] { connect.task->TrySetException(error); });
    for (auto& w : connect.waiters) Guarded([&] { w->TrySetException(error); });
}

void SessionBase::EnterErrorState(int32_t code, const std::string& message) {
    NorqLog::Warning("主工程_Network",
                     "网络错误 ,  ErrorCode : " + Norq::Network::Kcp::ErrorCodeName(code) + " , Message : " + message);
    ResetSeed(MessageFrame::DefaultMaskSeed);
    isConnect_ = false;
    isNetworkError_ = true;
    ++generation_;
}

void SessionBase::HandleNetworkError(int32_t code, const std::string& message) {
    auto keep = weak_from_this().lock();
    // attemptOpen_ stays set, because an error is not counted as the end of the attempt;
    // OnProtocolDisconnected does that.
    EnterErrorState(code, message);
    FailConnect(TakePendingConnect());
}

void SessionBase::HandleDisconnected() { FailConnect(TakePendingConnect()); }

void SessionBase::HandleConnected() {}

void SessionBase::OnProtocolConnect() {
    auto keep = weak_from_this().lock();
    PendingConnect connect = TakePendingConnect();
    // Read before any continuation runs. If one calls Disconnect, the counter moves, say from 7 to
    // 8, and HandleConnected is skipped.
    const uint64_t generation = generation_;
    if (connect.task) {
        Guarded([&] { connect.task->TrySetResult(); });
        for (auto& w : connect.waiters) Guarded([&] { w->TrySetResult(); });
    }
    // A continuation that ended or restarted the attempt made this notice stale.
    if (generation_ == generation) HandleConnected();
}

void SessionBase::OnProtocolDisconnected() {
    auto keep = weak_from_this().lock();
    // All flags and counters change before HandleDisconnected, so a subscriber that calls Connect
    // there starts a fresh attempt at once, and callers up the stack see from ends_ that the end
    // was handled.
    isConnect_ = false;
    attemptOpen_ = false;
    endOutstanding_ = false;
    ++ends_;
    ++generation_;
    HandleDisconnected();
}

void SessionBase::DispatchResponse(const std::shared_ptr<google::protobuf::Message>& message,
                                   const MessageInfo& info) {
    auto keep = weak_from_this().lock();
    try {
        const ProtocolType kind = info.ProtocolType();
        // Any kind other than these two is treated as a response, so a new one-way kind has to be
        // added to this test.
        if (kind == ProtocolType::Message || kind == ProtocolType::ActorMessage) {
            DispatchMessage(message, info);
        } else {
            OnRpcResponse(message, info);
        }
    } catch (...) {
        LogCallbackError(std::current_exception());
    }
}

uint16_t SessionBase::DecodeOpcode(uint16_t masked) {
    // The lock keeps a reset on the main thread from replacing the stream while a transport thread
    // is unmasking with it.
    std::lock_guard lock(streamMutex_);
    return MessageFrame::Unmask(receiveRandom_, masked);
}

void SessionBase::ResetSeed(int32_t seed) {
    std::lock_guard lock(streamMutex_);
    sendRandom_ = StreamOf(seed);
    receiveRandom_ = StreamOf(seed);
}

void SessionBase::SendFrame(uint16_t opcode, const google::protobuf::Message& message) {
    if (!isConnect_ || !protocol_) return;
    auto keep = weak_from_this().lock();
    std::shared_ptr<INetworkProtocol> p = protocol_;
    // A frame written from inside the transport's Send gets a buffer of its own.
    std::vector<uint8_t> frame = std::move(frame_);
    struct Return {
        std::vector<uint8_t>& slot;
        std::vector<uint8_t>& frame;
        // Runs even when Write or Send throws, so the grown buffer is kept for the next frame.
        // After a nested send, the outer buffer replaces the inner one. keep is declared earlier
        // and therefore destroyed later, so frame_ still exists here.
        ~Return() { slot = std::move(frame); }
    } back{frame_, frame};
    // The send stream is the main thread's alone: no lock.
    MessageFrame::Write(sendRandom_, opcode, message, frame, p->MaxFrameSize());
    p->Send(frame);
}

void SessionBase::Disconnect() {
    if (!protocol_) return;
    auto keep = weak_from_this().lock();
    isConnect_ = false;
    ++generation_;
    ResetSeed(MessageFrame::DefaultMaskSeed);
    // Task and end count are copied first, because the transport may report the end inside
    // Disconnect and a subscriber may connect anew; the checks below then leave that newer attempt
    // alone.
    const auto task = connectTask_;
    const uint64_t ends = ends_;
    std::shared_ptr<INetworkProtocol> p = protocol_;
    p->Disconnect();
    // The attempt is still open and no end was counted, so the transport owes a notice. Connect
    // looks at this flag and closes the old attempt before opening another.
    if (attemptOpen_ && ends_ == ends) endOutstanding_ = true;
    // The transport reported nothing (an attempt it drops without a word): the attempt
    // still ends here, never leaving its connect waiting.
    if (task && connectTask_ == task && !task->IsCompleted()) FailConnect(TakePendingConnect());
}

void SessionBase::Dispose() {
    if (disposed_) return;
    auto keep = weak_from_this().lock();
    // Set before anything is torn down, so a handler that calls Connect meanwhile gets a failed
    // task and a nested Dispose returns at once.
    disposed_ = true;
    std::shared_ptr<INetworkProtocol> p = protocol_;
    if (!p) return;
    Disconnect();
    // Counted anew after Disconnect, which may have ended the attempt already. If it did not,
    // either p->Dispose reports the end or the last line of this method handles it, but not both.
    const uint64_t ends = ends_;
    p->Dispose();
    Unsubscribe(*p, true);
    if (protocol_ == p) protocol_ = nullptr;
    if (attemptOpen_ && ends_ == ends) OnProtocolDisconnected();
}

void SessionBase::Tick() {
    // The local pointer keeps the transport alive through its own Tick when a handler replaces it
    // or disposes the session.
    if (auto p = protocol_) p->Tick();
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::SessionBase) { b.Interfaces<System::IDisposable>(); }
