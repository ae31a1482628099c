#pragma once
// The session the system uses: message objects become frames by their registered
// opcode, each response completes the call waiting under its RpcId, server-initiated
// messages go to the handler of their opcode, and the connection notices become three
// plain events for the session service. Calls never time out: a call ends with its
// response, or when the link ends or fails (socket error 10053).

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>

#include "network/base/net_message_handle.h"
#include "network/pending_rpc.h"
#include "network/session_base.h"
#include "platform/core/delegate.h"

namespace Main::Network {

class NetSession : public SessionBase {
    NORQ_OBJECT(NetSession)
public:
    explicit NetSession(std::shared_ptr<Base::INetworkProtocol> protocol);
    ~NetSession() override;

    // Sends the request under the next call id (1 first, 0 after 65535) and waits for
    // the response with that RpcId. Raised at once: an unregistered class, a message
    // that is not a request, an id still waiting. While the session is idle the task
    // fails at once with socket error 10053 and nothing waits.
    ResponseTask Call(std::shared_ptr<google::protobuf::Message> request);
    ResponseTask Call(std::shared_ptr<google::protobuf::Message> message, const System::Type* type);
    // One-way: no call id, nothing waits.
    void Send(const std::shared_ptr<google::protobuf::Message>& message);
    void Send(const google::protobuf::Message& message, const System::Type* type);

    // A message class under its opcode, or a handler class under its message's opcode.
    void SetHandle(const System::Type* type, uint16_t opcode) { tables_.SetHandle(type, opcode); }

    void Tick() override;
    // Ends the link (the waiting calls fail with 10053), then empties the tables.
    void Dispose() override;

    // Events: OnX() gives the chain, SetOnX(v) replaces it.
    const System::Action<>& OnConnectEvent() const { return onConnectEvent_; }
    void SetOnConnectEvent(System::Action<> v) { onConnectEvent_ = std::move(v); }
    const System::Action<>& OnDisconnectEvent() const { return onDisconnectEvent_; }
    void SetOnDisconnectEvent(System::Action<> v) { onDisconnectEvent_ = std::move(v); }
    const System::Action<>& OnConnectErrorEvent() const { return onConnectErrorEvent_; }
    void SetOnConnectErrorEvent(System::Action<> v) { onConnectErrorEvent_ = std::move(v); }

    // The calls waiting for their responses.
    size_t PendingCount() const { return pendingRpcs_.Count(); }
    const MessageHandleTables& Tables() const { return tables_; }

protected:
    void OnRpcResponse(const std::shared_ptr<google::protobuf::Message>& message, const MessageInfo& info) override;
    void DispatchMessage(const std::shared_ptr<google::protobuf::Message>& message, const MessageInfo& info) override;
    void HandleDisconnected() override;
    void HandleConnected() override;
    void HandleNetworkError(int32_t code, const std::string& message) override;

private:
    uint16_t OpcodeOf(const System::Type* type) const;
    void FailCalls(std::vector<PendingRpc> calls);
    static void Raise(const System::Action<>& event);

    uint16_t rpcCounter_ = 0;
    MessageHandleTables tables_;
    PendingRpcTable pendingRpcs_;
    ResponsePromisePool promises_;
    System::Action<> onConnectEvent_;
    System::Action<> onDisconnectEvent_;
    System::Action<> onConnectErrorEvent_;
};

}  // namespace Main::Network
