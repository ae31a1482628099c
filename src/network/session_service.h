#pragma once
// The service through which the start-up and the hot-update module use the link to
// the game server. SessionService owns one NetSession over the main-thread KCP
// transport, passes calls, sends, registrations and ticks on, can hold back outgoing
// messages while the network is disabled, and republishes the session's connection
// events as two toolbox events.
//
// Operations that need the session (all but Tick and Dispose) raise the null-reference
// error before InitNetSession and after Dispose.

#include <google/protobuf/message.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "network/base/network_protocol.h"
#include "platform/core/system.h"
#include "platform/net/ip_end_point.h"
#include "toolbox/event/norq_event.h"
#include "toolbox/task/value_task.h"

namespace Main::Network {

class NetSession;

class ISessionService : public virtual System::IDisposable {
    NORQ_INTERFACE(ISessionService)
public:
    using ResponseTask = Norq::Game::ValueTask<std::shared_ptr<google::protobuf::Message>>;

    // True: a completed connection is announced on OnConnectOrDisconnect. A transport
    // error clears it.
    virtual bool IsLoginServer() const = 0;
    virtual void SetIsLoginServer(bool value) = 0;
    virtual bool IsConnect() const = 0;
    // True: only the classes passed to IgnoreDisable go out.
    virtual bool DisableNetwork() const = 0;
    virtual void SetDisableNetwork(bool value) = 0;
    virtual void IgnoreDisable(const System::Type* type) = 0;
    // A new session over a new main-thread KCP transport, not connected.
    virtual void InitNetSession() = 0;
    // true: a connection completed (only while IsLoginServer); false: the link ended.
    virtual const std::shared_ptr<Norq::Game::NorqEvent<bool>>& OnConnectOrDisconnect() const = 0;
    // The transport reported an error.
    virtual const std::shared_ptr<Norq::Game::NorqEvent<>>& OnConnectError() const = 0;
    // Ends the link on a fresh transport: the session stays usable for a new Connect.
    virtual void Disconnect() = 0;
    virtual Norq::Game::ValueTask<> Connect(const std::string& host, uint16_t port) = 0;
    virtual Norq::Game::ValueTask<> Connect(const System::Net::IPEndPoint& endPoint) = 0;
    virtual void Send(std::shared_ptr<google::protobuf::Message> message) = 0;
    // While the network is disabled (and the class not ignored) a completed task with
    // an empty response; nothing is sent and no call id is used.
    virtual ResponseTask Call(std::shared_ptr<google::protobuf::Message> request) = 0;
    virtual void SetHandle(const System::Type* type, uint16_t opcode) = 0;
    // Without a session it does nothing.
    virtual void Tick() = 0;
    virtual void ResetSeed(int32_t seed) = 0;
    // Dispose() (IDisposable): disposes the session and forgets it; nothing without one.
};

class SessionService : public ISessionService {
    NORQ_OBJECT(SessionService)
public:
    using ProtocolFactory = std::function<std::shared_ptr<Base::INetworkProtocol>()>;

    SessionService();
    ~SessionService() override;

    bool IsLoginServer() const override { return isLoginServer_; }
    void SetIsLoginServer(bool value) override { isLoginServer_ = value; }
    bool IsConnect() const override;
    bool DisableNetwork() const override { return disableNetwork_; }
    void SetDisableNetwork(bool value) override { disableNetwork_ = value; }
    void IgnoreDisable(const System::Type* type) override;
    // An earlier session is disposed first (its link ends, its calls fail).
    void InitNetSession() override;
    const std::shared_ptr<Norq::Game::NorqEvent<bool>>& OnConnectOrDisconnect() const override {
        return onConnectOrDisconnect_;
    }
    const std::shared_ptr<Norq::Game::NorqEvent<>>& OnConnectError() const override { return onConnectError_; }
    void Disconnect() override;
    Norq::Game::ValueTask<> Connect(const std::string& host, uint16_t port) override;
    // The endpoint's address as dotted text, and its port.
    Norq::Game::ValueTask<> Connect(const System::Net::IPEndPoint& endPoint) override;
    void Send(std::shared_ptr<google::protobuf::Message> message) override;
    ResponseTask Call(std::shared_ptr<google::protobuf::Message> request) override;
    void SetHandle(const System::Type* type, uint16_t opcode) override;
    void Tick() override;
    void ResetSeed(int32_t seed) override;
    void Dispose() override;

    // The current session, or empty.
    const std::shared_ptr<NetSession>& Session() const { return session_; }
    // What InitNetSession and Disconnect make the transport with (a main-thread KCP
    // transport on the steady clock unless set; tests hand in a clocked or scripted one).
    void SetProtocolFactory(ProtocolFactory factory);

private:
    NetSession& RequireSession() const;
    bool Refused(const google::protobuf::Message& message) const;
    void Subscribe(NetSession& session);
    void Unsubscribe(NetSession& session);
    void OnSessionConnect();
    void OnSessionDisconnect();
    void OnSessionConnectError();

    std::shared_ptr<NetSession> session_;
    bool isLoginServer_ = false;
    bool disableNetwork_ = false;
    std::unordered_set<const System::Type*> ignoreDisableTypes_;
    std::shared_ptr<Norq::Game::NorqEvent<bool>> onConnectOrDisconnect_;
    std::shared_ptr<Norq::Game::NorqEvent<>> onConnectError_;
    ProtocolFactory protocolFactory_;
    System::Action<> onConnect_, onDisconnect_, onConnectErrorHandler_;
};

}  // namespace Main::Network
