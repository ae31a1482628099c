/*
 * Owns the current session and stands between it and the rest of the program: calls are forwarded
 * down, and the session's connect, disconnect and error notices are raised again as the service's
 * own events. InitNetSession has to come first, since forwarding methods throw
 * NullReferenceException without a session, though Tick and Dispose then do nothing. Handlers may
 * replace or drop the session during a call, so methods that still need it afterwards hold it in a
 * local pointer.
 */
#include "network/session_service.h"

#include "network/base/message.h"
#include "network/net_session.h"
#include "network/transport/kcp_network_server_single_thread.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Main::Network {

// The three actions are bound once and kept, so Unsubscribe removes the same entries that
// Subscribe added.
SessionService::SessionService()
    : onConnectOrDisconnect_(std::make_shared<Norq::Game::NorqEvent<bool>>()),
      onConnectError_(std::make_shared<Norq::Game::NorqEvent<>>()),
      onConnect_(System::Action<>::Bind(this, &SessionService::OnSessionConnect)),
      onDisconnect_(System::Action<>::Bind(this, &SessionService::OnSessionDisconnect)),
      onConnectErrorHandler_(System::Action<>::Bind(this, &SessionService::OnSessionConnectError)) {}

SessionService::~SessionService() {
    // The actions are bound to this object, so a session that outlives the service must not keep
    // them.
    if (session_) Unsubscribe(*session_);
}

void SessionService::SetProtocolFactory(ProtocolFactory factory) { protocolFactory_ = std::move(factory); }

// Returns a plain reference that does not keep the session alive; methods that need it to survive
// handlers copy session_ instead.
NetSession& SessionService::RequireSession() const {
    if (!session_) throw System::NullReferenceException();
    return *session_;
}

void SessionService::Subscribe(NetSession& s) {
    s.SetOnConnectEvent(s.OnConnectEvent() + onConnect_);
    s.SetOnDisconnectEvent(s.OnDisconnectEvent() + onDisconnect_);
    s.SetOnConnectErrorEvent(s.OnConnectErrorEvent() + onConnectErrorHandler_);
}

void SessionService::Unsubscribe(NetSession& s) {
    s.SetOnConnectEvent(s.OnConnectEvent() - onConnect_);
    s.SetOnDisconnectEvent(s.OnDisconnectEvent() - onDisconnect_);
    s.SetOnConnectErrorEvent(s.OnConnectErrorEvent() - onConnectErrorHandler_);
}

bool SessionService::IsConnect() const { return RequireSession().IsConnect(); }

void SessionService::IgnoreDisable(const System::Type* type) { ignoreDisableTypes_.insert(type); }

void SessionService::InitNetSession() {
    auto keep = weak_from_this().lock();
    // Replacing a session without disposing it would leave its socket open and its
    // calls waiting for ever.
    if (std::shared_ptr<NetSession> earlier = session_) {
        // Disposed while still subscribed, so notices the session raises as it ends are passed on
        // to this service's listeners.
        earlier->Dispose();
        Unsubscribe(*earlier);
        if (session_ == earlier) session_ = nullptr;
    }
    auto protocol = protocolFactory_ ? protocolFactory_() : std::make_shared<KcpNetworkServerSingleThread>();
    auto session = std::make_shared<NetSession>(std::move(protocol));
    Subscribe(*session);
    // Stored last, so session_ never points to a new session whose events are not yet attached.
    session_ = std::move(session);
}

void SessionService::Disconnect() {
    std::shared_ptr<NetSession> s = session_;
    if (!s) throw System::NullReferenceException();
    // Swaps the transport rather than ending the session: the old transport is disposed, while the
    // session object and its subscriptions stay ready for another Connect.
    s->ChangeNetworkProtocol(protocolFactory_ ? protocolFactory_() : std::make_shared<KcpNetworkServerSingleThread>());
}

Norq::Game::ValueTask<> SessionService::Connect(const std::string& host, uint16_t port) {
    std::shared_ptr<NetSession> s = session_;
    if (!s) throw System::NullReferenceException();
    return s->Connect(host, port);
}

Norq::Game::ValueTask<> SessionService::Connect(const System::Net::IPEndPoint& endPoint) {
    return Connect(endPoint.Address().ToString(), static_cast<uint16_t>(endPoint.Port()));
}

bool SessionService::Refused(const google::protobuf::Message& message) const {
    // The exemption is looked up by Type pointer, so IgnoreDisable must be given the same
    // descriptor that MessageTypeOf returns for the message.
    return disableNetwork_ && !ignoreDisableTypes_.contains(Base::MessageTypeOf(message));
}

void SessionService::Send(std::shared_ptr<google::protobuf::Message> message) {
    if (!message) throw System::ArgumentNullException("message");
    // A refused message is dropped silently, before the session is looked at, so with the network
    // disabled this does not throw for a missing session.
    if (Refused(*message)) return;
    std::shared_ptr<NetSession> s = session_;
    if (!s) throw System::NullReferenceException();
    s->Send(message);
}

ISessionService::ResponseTask SessionService::Call(std::shared_ptr<google::protobuf::Message> request) {
    if (!request) throw System::ArgumentNullException("request");
    // A refused call gives a null response and no error, so callers have to check the result
    // before using it.
    if (Refused(*request)) return ResponseTask(std::shared_ptr<google::protobuf::Message>());
    std::shared_ptr<NetSession> s = session_;
    if (!s) throw System::NullReferenceException();
    return s->Call(std::move(request));
}

void SessionService::SetHandle(const System::Type* type, uint16_t opcode) { RequireSession().SetHandle(type, opcode); }

void SessionService::Tick() {
    // The session's Tick touches nothing of its own after the transport's, so a handler
    // inside may release it.
    if (session_) session_->Tick();
}

void SessionService::ResetSeed(int32_t seed) { RequireSession().ResetSeed(seed); }

void SessionService::Dispose() {
    std::shared_ptr<NetSession> s = session_;
    if (!s) return;
    auto keep = weak_from_this().lock();
    s->Dispose();
    Unsubscribe(*s);
    // A handler that ran during s->Dispose may have called InitNetSession. session_ then holds a
    // new session, which clearing without this test would drop.
    if (session_ == s) session_ = nullptr;
}

void SessionService::OnSessionConnect() {
    // A connect is announced just while isLoginServer_ is set, but a disconnect is announced
    // regardless, so listeners can receive false without an earlier true.
    if (!isLoginServer_) return;
    // The local copy keeps the event alive during Invoke, even if a listener releases the service.
    auto event = onConnectOrDisconnect_;
    event->Invoke(true);
}

void SessionService::OnSessionDisconnect() {
    auto event = onConnectOrDisconnect_;
    event->Invoke(false);
}

void SessionService::OnSessionConnectError() {
    // Cleared before listeners run, so they see the flag already down, and later connects go
    // unannounced until it is set again.
    isLoginServer_ = false;
    auto event = onConnectError_;
    event->Invoke();
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::ISessionService) { b.Interfaces<System::IDisposable>(); }
NORQ_TYPE(Main::Network::SessionService) { b.Interfaces<Main::Network::ISessionService>().Ctor<>(); }
